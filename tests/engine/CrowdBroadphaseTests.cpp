// Objects of a layer that never meets itself (the lane's coins) live in a broadphase tree of their
// own. These check that they still meet everything else, in every direction of motion and through
// every query, and that a change of layer or of the matrix puts an object where it belongs.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "tests/engine/PhysicsFixture.h"

using namespace Engine;

namespace {
constexpr int kCoin = 8;

class CrowdBroadphaseTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Physics::IgnoreLayerCollision(kCoin, kCoin);
        auto* floor = GameObject::Create("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    }
    void Settle() { rt->RunFor(4.f); }
    static std::string FirstHitDown(float x) {
        RaycastHit hit;
        if (!Physics::Raycast({x, 10, 0}, {0, -1, 0}, hit, 20.f)) return "nothing";
        return hit.collider->gameObject().name();
    }
};
} // namespace

TEST_F(CrowdBroadphaseTest, CoinsMeetEverythingButEachOther) {
    Rigidbody* resting = Ball("Resting coin", {0, 0.5f, 0}, kCoin);
    Rigidbody* target = Ball("Target coin", {5, 0.5f, 0}, kCoin);
    Settle();
    ASSERT_NEAR(resting->position().y, 0.5f, 0.02f) << "a coin lands on the floor";

    // Dropped from above: a coin falls through a coin, a ball of another layer lands on one.
    Rigidbody* falling = Ball("Falling coin", {0, 3, 0}, kCoin);
    Rigidbody* ball = Ball("Ball", {5, 3, 0}, 0);
    Settle();
    EXPECT_NEAR(falling->position().y, 0.5f, 0.05f) << "coins pass through each other";
    EXPECT_NEAR(ball->position().y, 1.5f, 0.1f) << "the ball rests on the coin";
    EXPECT_NEAR(target->position().y, 0.5f, 0.02f);

    // A coin moving into a resting ball meets it too.
    Rigidbody* ball2 = Ball("Resting ball", {-5, 0.5f, 0}, 0);
    Settle();
    Rigidbody* dropped = Ball("Dropped coin", {-5, 3, 0}, kCoin);
    Settle();
    EXPECT_NEAR(dropped->position().y, 1.5f, 0.1f) << "the coin rests on the ball";
    EXPECT_NEAR(ball2->position().y, 0.5f, 0.02f);

    // Queries see both trees and pick the nearest across them.
    EXPECT_EQ(FirstHitDown(5), "Ball");
    EXPECT_EQ(FirstHitDown(-5), "Dropped coin");
    EXPECT_EQ(FirstHitDown(12), "Floor");
    bool found = false;
    for (Collider* c : Physics::OverlapSphere(target->position(), 0.1f))
        found |= &c->gameObject() == &target->gameObject();
    EXPECT_TRUE(found) << "a box search finds a coin";
}

TEST_F(CrowdBroadphaseTest, CoinsThatMayMeetAgainDoSoAtOnce) {
    Rigidbody* resting = Ball("Resting coin", {0, 0.5f, 0}, kCoin);
    Settle();
    Physics::IgnoreLayerCollision(kCoin, kCoin, false);
    Rigidbody* falling = Ball("Falling coin", {0, 3, 0}, kCoin);
    Settle();
    EXPECT_NEAR(falling->position().y, 1.5f, 0.1f) << "the coin lands on the other";
    EXPECT_NEAR(resting->position().y, 0.5f, 0.02f);
}

TEST_F(CrowdBroadphaseTest, AnObjectGivenAnotherLayerWhileSwitchedOffComesBackInItsNewTree) {
    struct Case {
        const char* name;
        int from, to;
        float restsAt; // on the resting coin, or through it on the floor
    };
    const Case cases[] = {{"coin becomes a ball", kCoin, 0, 1.5f}, {"ball becomes a coin", 0, kCoin, 0.5f}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 5;
        Ball("Resting coin", {x, 0.5f, 0}, kCoin);
        Rigidbody* moved = Ball("Moved", {x + 10, 0.5f, 0}, c.from);
        Settle();
        moved->gameObject().SetActive(false);
        rt->Frame();
        moved->gameObject().SetLayer(c.to);
        moved->transform().SetPosition({x, 3, 0});
        moved->gameObject().SetActive(true);
        Settle();
        EXPECT_NEAR(moved->position().y, c.restsAt, 0.1f);
    }
}

TEST_F(CrowdBroadphaseTest, CoinsTakenAwayLeaveNoPairsBehind) {
    Rigidbody* ball = Ball("Ball", {0, 0.5f, 0}, 0);
    Settle();
    const int before = world->pairCount();
    std::vector<GameObject*> coins;
    for (int i = 0; i < 20; ++i)
        coins.push_back(
            &Ball("Coin", {float(i % 5) * 0.8f - 1.6f, 0.5f + float(i / 5), 0.9f}, kCoin)->gameObject());
    Settle();
    ASSERT_GT(world->pairCount(), before + 19) << "each coin meets the floor, some the ball";
    for (size_t i = 0; i < coins.size(); ++i)
        i % 2 ? Objects::Destroy(coins[i]) : Objects::DestroyImmediate(coins[i]);
    rt->Frame();
    EXPECT_EQ(world->pairCount(), before);
    const glm::vec3 at = ball->position();
    Rigidbody* dropped = Ball("Dropped", {at.x, 3, at.z}, kCoin);
    Settle();
    EXPECT_NEAR(dropped->position().y, 1.5f, 0.1f) << "the world goes on as before";
}

// A body that turns kinematic leaves its tree and comes straight back, a coin in the crowd's or a
// ball in the others' moving tree; one taken away for good is gone from the tree by the next
// query, whatever comes between.
TEST_F(CrowdBroadphaseTest, ABodyThatLeavesAndComesBackIsWhereItWasAndOneThatLeavesIsGone) {
    for (int layer : {kCoin, 0}) {
        SCOPED_TRACE(layer == kCoin ? "coins" : "balls");
        const float x = layer == kCoin ? 0.f : 10.f;
        Rigidbody* body = Ball("Body", {x, 0.5f, 0}, layer);
        Rigidbody* other = Ball("Other", {x + 3, 0.5f, 0}, layer);
        Settle();
        const int pairs = world->pairCount();

        body->SetIsKinematic(true);
        Physics::SyncTransforms();
        EXPECT_EQ(world->pairCount(), pairs - 1) << "a kinematic body meets no scenery";
        EXPECT_EQ(FirstHitDown(x), "Body");
        body->SetIsKinematic(false);
        body->transform().SetPosition({x, 3, 0});
        Settle();
        EXPECT_EQ(world->pairCount(), pairs);
        EXPECT_NEAR(body->position().y, 0.5f, 0.02f) << "it lands on the floor again";

        Objects::DestroyImmediate(&other->gameObject());
        EXPECT_EQ(FirstHitDown(x + 3), "Floor") << "a ray right after the removal";
        EXPECT_EQ(world->pairCount(), pairs - 1);
        Objects::DestroyImmediate(&body->gameObject());
        Rigidbody* dropped = Ball("Dropped", {x, 3, 0}, layer);
        Settle();
        EXPECT_EQ(FirstHitDown(x), "Dropped");
        EXPECT_NEAR(dropped->position().y, 0.5f, 0.02f);
        EXPECT_EQ(world->pairCount(), pairs - 1);
        Objects::DestroyImmediate(&dropped->gameObject());
        rt->Frame();
    }
}

// A swept step looks in the crowd's tree only for a body that meets the crowd: a fast ball stops
// at a thin plate of coins, a fast coin passes through it as coins pass through each other, and
// both stop at a thin plate of scenery.
TEST_F(CrowdBroadphaseTest, ASweptBodyStopsAtWhatItMeetsInEitherTree) {
    struct Case {
        const char* name;
        int bodyLayer, plateLayer;
        bool stops;
    };
    const Case cases[] = {{"ball at coins", 0, kCoin, true},
                          {"coin at coins", kCoin, kCoin, false},
                          {"coin at scenery", kCoin, 0, true},
                          {"ball at scenery", 0, 0, true}};
    float x = -15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 6;
        auto* plate = GameObject::Create("Plate");
        plate->SetLayer(c.plateLayer);
        plate->transform().SetPosition({x, 5, 0});
        plate->AddComponent<BoxCollider>()->SetSize({4, 0.2f, 4});
        // Steps of 1.8 m from here jump the plate: 5.9, then 4.1.
        Rigidbody* rb = Ball("Thrown", {x, 7.7f, 0}, c.bodyLayer);
        rb->transform().SetLocalScale(glm::vec3(0.4f));
        rb->SetUseGravity(false);
        rb->SetContinuousCollision(true);
        rb->SetVelocity({0, -90, 0});
        rt->RunFrames(4);
        if (c.stops)
            EXPECT_GT(rb->position().y, 5.f) << "it stays on the plate";
        else
            EXPECT_LT(rb->position().y, 4.f) << "it passes through";
    }
}
