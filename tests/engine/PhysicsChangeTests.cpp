// The world only brings up to date what was changed since the last step: these check that every
// kind of change still reaches it, above all for bodies and colliders that are asleep.
#include <gtest/gtest.h>

#include <bullet/LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/PhysicsFixture.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {
// Shared by the recorders, which have no link to the running test. It outlives each test, so SetUp
// empties it.
std::vector<std::string> entries;

// Logs an entry as "own name<-other's name", which shows both who was told and about whom.
struct EntryRecorder : Component {
    void OnTriggerEnter(Collider& other) override {
        entries.push_back(gameObject().name() + "<-" + other.gameObject().name());
    }
};

class PhysicsChangeTest : public PhysicsFixture {
protected:
    void SetUp() override {
        entries.clear();
        PhysicsFixture::SetUp();
    }

    // The box is 1 high and centred at -0.5, so its top is at y = 0 and a unit ball rests with its
    // centre at 0.5. It reaches 20 units out from the origin along x and z.
    GameObject* Floor(int layer = 0) {
        auto* go = GameObject::Create("Floor");
        go->SetLayer(layer);
        go->transform().SetPosition({0, -0.5f, 0});
        go->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
        return go;
    }
    // Long enough for a dropped body to come to rest and fall asleep.
    void Settle() { rt->RunFor(4.f); }
    // Asks the physics world rather than the transform, with a probe small enough to stand for a
    // point. It compares objects by address, so equal names in different cases do not matter.
    static bool Finds(const glm::vec3& at, const GameObject& go, uint32_t mask = Physics::kAllLayers) {
        for (Collider* c : Physics::OverlapSphere(at, 0.05f, mask))
            if (&c->gameObject() == &go) return true;
        return false;
    }
};
} // namespace

TEST_F(PhysicsChangeTest, ASleepingBodyMovedByScriptWakesAndMovesInTheWorld) {
    struct Case {
        const char* name;
        bool throughParent;
    };
    for (const Case& c : {Case{"its own transform", false}, Case{"its parent's transform", true}}) {
        SCOPED_TRACE(c.name);
        // The runtime and its world carry over from one case to the next, so the previous scene
        // goes first; otherwise its floor and ball would still take part.
        SceneManager::UnloadScene(SceneManager::GetActiveScene());
        SceneManager::CreateScene(c.name);
        Floor();
        // The holder stays at the origin, so the ball's local and world positions are the same
        // until the holder is moved.
        auto* holder = GameObject::Create("Holder");
        Rigidbody* rb = Ball("Ball", {0, 0.5f, 0});
        rb->transform().SetParent(&holder->transform());
        Settle();
        ASSERT_TRUE(rb->IsSleeping());

        Transform& moved = c.throughParent ? holder->transform() : rb->transform();
        // Both ways put the ball at about (5, 2.5, 0): moved through the holder, its own resting
        // height of 0.5 adds to the holder's 2.
        moved.SetPosition(c.throughParent ? glm::vec3(5, 2, 0) : glm::vec3(5, 2.5f, 0));
        rt->Frame();
        EXPECT_FALSE(rb->IsSleeping());
        EXPECT_NEAR(rb->position().x, 5.f, 1e-4f);
        EXPECT_GT(rb->position().y, 2.f) << "it starts from where it was put";
        EXPECT_TRUE(Finds(rb->position(), rb->gameObject()));
        EXPECT_FALSE(Finds({0, 0.5f, 0}, rb->gameObject()));
        Settle();
        EXPECT_NEAR(rb->position().y, 0.5f, 0.02f) << "it fell from there onto the floor";
        EXPECT_NEAR(rb->transform().position().x, 5.f, 1e-3f);
    }
}

TEST_F(PhysicsChangeTest, AColliderMovedWhileItsBodySleepsIsFoundAtItsNewPlace) {
    Floor();
    Rigidbody* rb = Ball("Cart", {0, 0.5f, 0});
    // A part on a child (held in the body's shape) and a trigger riding on the body.
    auto* arm = GameObject::Create("Arm");
    arm->transform().SetParent(&rb->transform());
    arm->transform().SetLocalPosition({0, 3, 0});
    arm->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    auto* sensor = GameObject::Create("Sensor");
    sensor->transform().SetParent(&rb->transform());
    sensor->transform().SetLocalPosition({0, 6, 0});
    sensor->AddComponent<SphereCollider>()->SetIsTrigger(true);
    Settle();
    ASSERT_TRUE(rb->IsSleeping());
    // Kept as measured, since a settled body rests near 0.5 rather than exactly on it, and the
    // probes below are offsets from this point.
    const glm::vec3 body = rb->position();
    ASSERT_TRUE(Finds(body + glm::vec3(0, 3, 0), *arm));

    // Nothing but the child's local position changes here, so the sleeping body gets no other
    // reason to be refreshed.
    arm->transform().SetLocalPosition({2, 3, 0});
    rt->Frame();
    EXPECT_TRUE(Finds(body + glm::vec3(2, 3, 0), *arm)) << "the part was moved in its body's shape";
    EXPECT_FALSE(Finds(body + glm::vec3(0, 3, 0), *arm));

    Settle();
    rb->transform().SetPosition(rb->position() + glm::vec3(0, 0, 8));
    rt->Frame();
    const glm::vec3 now = rb->position();
    EXPECT_NEAR(now.z, body.z + 8.f, 1e-3f);
    // The offsets are added along world axes, so these probes also rely on the body not having
    // turned while it settled with its arm out to the side.
    EXPECT_TRUE(Finds(now + glm::vec3(2, 3, 0), *arm));
    EXPECT_TRUE(Finds(now + glm::vec3(0, 6, 0), *sensor)) << "the trigger on the body came along";
    EXPECT_FALSE(Finds(body + glm::vec3(0, 6, 0), *sensor));
}

TEST_F(PhysicsChangeTest, ALayerChangeTakesEffectOnTheNextStepForContactsAndQueries) {
    const int coin = LayerMask::NameToLayer("Coin");
    // The final fall depends on this setting: with coins colliding with coins, the ball would stay
    // on the floor after the change.
    ASSERT_TRUE(Physics::GetIgnoreLayerCollision(coin, coin));
    struct Case {
        const char* name;
        bool floorChanges;
    };
    for (const Case& c : {Case{"the resting body's layer", false}, Case{"the floor's layer", true}}) {
        SCOPED_TRACE(c.name);
        SceneManager::UnloadScene(SceneManager::GetActiveScene());
        SceneManager::CreateScene(c.name);
        // Before the change one of the pair is on layer 0 and the other on Coin, which do collide.
        // Changing the one on layer 0 leaves both on Coin.
        GameObject* floor = Floor(c.floorChanges ? 0 : coin);
        Rigidbody* rb = Ball("Ball", {0, 0.5f, 0}, c.floorChanges ? coin : 0);
        Settle();
        ASSERT_TRUE(rb->IsSleeping());
        ASSERT_NEAR(rb->position().y, 0.5f, 0.02f);

        GameObject& changed = c.floorChanges ? *floor : rb->gameObject();
        // The floor is probed inside its box but far from the ball, at a spot that stays valid
        // while the ball falls.
        const glm::vec3 probe = c.floorChanges ? glm::vec3(10, -0.5f, 10) : glm::vec3(0, 0.5f, 0);
        ASSERT_TRUE(Finds(probe, changed, 1u << 0));
        changed.SetLayer(coin);
        rt->Frame();
        EXPECT_TRUE(Finds(probe, changed, 1u << coin)) << "queries see the new layer";
        EXPECT_FALSE(Finds(probe, changed, 1u << 0)) << "and no longer the old one";
        rt->RunFor(1.f);
        // In the floor's case nothing was done to the ball itself, so it must also be woken from
        // its sleep to fall.
        EXPECT_LT(rb->position().y, -1.f) << "coins meet no coins: the ball fell through the floor";
    }
}

TEST_F(PhysicsChangeTest, ATriggerAddedAfterTheWorldHadNoneIsReported) {
    Floor();
    Rigidbody* rb = Ball("Ball", {0, 0.5f, 0});
    rb->SetUseGravity(false);
    // Steps taken with no trigger in the world, so that the gate below is the first one it has to
    // notice.
    rt->RunFrames(10);

    auto* gate = GameObject::Create("Gate");
    gate->transform().SetPosition({3, 0.5f, 0});
    gate->AddComponent<BoxCollider>()->SetIsTrigger(true);
    gate->AddComponent<EntryRecorder>();
    // At 5 units a second the ball covers about 5 in the second that follows, right through the
    // gate at 2.5 to 3.5, which makes exactly one entry.
    rb->SetVelocity({5, 0, 0});
    rt->RunFor(1.f);
    EXPECT_EQ(entries, (std::vector<std::string>{"Gate<-Ball"}));

    // The last trigger gone, a collider made one later is heard again.
    Objects::DestroyImmediate(gate);
    rt->RunFrames(5);
    entries.clear();
    auto* post = GameObject::Create("Post");
    // Far enough that the ball, by now a little past x = 5, cannot reach it before it becomes a
    // trigger, yet within the roughly 7.5 units covered in the last 1.5 s.
    post->transform().SetPosition({12, 0.5f, 0});
    auto* box = post->AddComponent<BoxCollider>();
    post->AddComponent<EntryRecorder>();
    rt->RunFrames(2);
    // The box has already been through two steps as a solid collider, so this tests a change of
    // kind and not just a new trigger.
    box->SetIsTrigger(true);
    rt->RunFor(1.5f);
    EXPECT_EQ(entries, (std::vector<std::string>{"Post<-Ball"}));
}

TEST_F(PhysicsChangeTest, AKinematicBodyMovedEachFrameStillPushesASleepingOne) {
    struct Case {
        const char* name;
        bool byMovePosition;
    };
    for (const Case& c : {Case{"moved through its transform", false}, Case{"moved by MovePosition", true}}) {
        SCOPED_TRACE(c.name);
        SceneManager::UnloadScene(SceneManager::GetActiveScene());
        SceneManager::CreateScene(c.name);
        Floor();
        auto* pusher = GameObject::Create("Pusher");
        pusher->transform().SetPosition({-3, 0.5f, 0});
        auto* kin = pusher->AddComponent<Rigidbody>();
        kin->SetIsKinematic(true);
        pusher->AddComponent<BoxCollider>();
        Rigidbody* ball = Ball("Ball", {0, 0.5f, 0});
        Settle();
        ASSERT_TRUE(ball->IsSleeping());

        // 80 moves of 0.05 take the pusher from -3 to 1. Its front face meets the ball's near side
        // when it is at -1, half-way through, and the ball must wake then.
        for (int i = 0; i < 80; ++i) {
            const glm::vec3 next = pusher->transform().position() + glm::vec3(0.05f, 0, 0);
            if (c.byMovePosition)
                kin->MovePosition(next);
            else
                pusher->transform().SetPosition(next);
            rt->Frame();
            ASSERT_NEAR(kin->position().x, next.x, 1e-4f) << "frame " << i;
            // The next target is computed from the transform, so with MovePosition the transform
            // has to catch up in every frame or the steps would fall short.
            ASSERT_NEAR(pusher->transform().position().x, next.x, 1e-4f) << "frame " << i;
        }
        EXPECT_GT(ball->position().x, 1.4f) << "the pusher, now at x = 1, shoved the ball ahead of it";
    }
}

namespace {
// Atomic so the count holds whichever thread allocates. Relaxed order is enough, because the
// number guards no other data.
std::atomic<long> libraryAllocations{0};
void* CountingAlloc(size_t n) {
    libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
// Blocks made before the hook was set may be freed through it, and blocks made under it are freed
// later by the library's defaults, so both functions must stay on the plain malloc heap.
void PlainFree(void* p) { std::free(p); }
} // namespace

// Resting boxes are never refreshed, so the broadphase must not file long-resting bodies away where
// waking them costs a new tree node.
TEST_F(PhysicsChangeTest, WakingBodiesThatRestedForLongAllocatesNothingInTheLibrary) {
    Floor();
    std::vector<Rigidbody*> coins;
    // Eight to a row and 2 apart, the unit balls never touch while resting, so waking one does not
    // wake its neighbours through contact.
    for (int i = 0; i < 40; ++i)
        coins.push_back(Ball("Coin" + std::to_string(i), {float(i % 8) * 2.f, 0.5f, float(i / 8) * 2.f}));
    Settle();
    for (Rigidbody* rb : coins)
        ASSERT_TRUE(rb->IsSleeping());
    // One cycle first, so the world's own lists have their room.
    coins[0]->AddForce({0, 3, 0}, ForceMode::VelocityChange);
    rt->RunFor(4.f);

    btAlignedAllocSetCustom(CountingAlloc, PlainFree);
    const long before = libraryAllocations.load();
    for (int round = 0; round < 3; ++round) {
        // Wakes coins 0, 7 and 14 in turn. Each hops up at 3 units a second and has 4 s to land
        // and fall asleep before the next.
        coins[static_cast<size_t>(round * 7)]->AddForce({0, 3, 0}, ForceMode::VelocityChange);
        rt->RunFor(4.f);
    }
    const long made = libraryAllocations.load() - before;
    // Null puts the library's own allocator back. This comes before the checks, so the hook is
    // gone whatever they report.
    btAlignedAllocSetCustom(nullptr, nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(coins[14]->IsSleeping()) << "the woken coins came to rest again";
}

TEST_F(PhysicsChangeTest, ABodyPooledAndBackWhereItRestedStaysOnTheFloor) {
    Floor();
    Rigidbody* rb = Ball("Coin", {0, 0.5f, 0});
    // A world mostly at rest, as a lane is between rounds.
    for (int i = 0; i < 8; ++i)
        Ball("Resting" + std::to_string(i), {float(i) * 2.f - 8.f, 0.5f, 6.f});
    Settle();
    for (int cycle = 0; cycle < 3; ++cycle) {
        rb->gameObject().SetActive(false);
        rt->RunFrames(5);
        rb->gameObject().SetActive(true);
        float lowest = rb->position().y;
        for (int i = 0; i < 30; ++i) {
            rt->Frame();
            lowest = std::min(lowest, rb->position().y);
        }
        // The margin is tight on purpose: at 9.81 m/s² two steps of free fall already drop a body
        // by about 0.012, more than the 0.01 allowed below its resting height.
        EXPECT_GT(lowest, 0.49f) << "cycle " << cycle << ": it met the floor at once";
    }
}

// A body holds only its settings and a handle to the world's record of it: the handle stays while
// its object is pooled and empties as the body leaves, and a move asked for while it is out of the
// world is made once it is back.
TEST_F(PhysicsChangeTest, ABodyOutOfTheWorldKeepsTheMoveItWasAskedForUntilItIsBack) {
    Rigidbody* ball = Ball("Ball", {0, 5, 0});
    ball->SetUseGravity(false);
    auto* sphere = ball->GetComponent<SphereCollider>();
    ASSERT_EQ(ball->physicsHandle().world, world);
    EXPECT_EQ(sphere->attachedRigidbody(), ball);

    const uint32_t index = ball->physicsHandle().index;
    ball->gameObject().SetActive(false);
    EXPECT_EQ(ball->physicsHandle().world, world) << "a pooled body keeps its record";
    EXPECT_EQ(ball->physicsHandle().index, index);
    ball->gameObject().SetActive(true);

    // Disabling the component, unlike switching off its object above, gives the record up: the
    // handle empties and the collider stays in the world without a body.
    ball->SetEnabled(false);
    EXPECT_FALSE(ball->physicsHandle());
    EXPECT_EQ(sphere->attachedRigidbody(), nullptr) << "its collider is scenery now";
    EXPECT_TRUE(Finds({0, 5, 0}, ball->gameObject()));
    // There is no record to move at this point, so the body itself has to hold the request until a
    // step after it is enabled again.
    ball->MovePosition({3, 5, 0});
    ball->SetEnabled(true);
    ASSERT_EQ(ball->physicsHandle().world, world);
    EXPECT_EQ(sphere->attachedRigidbody(), ball);
    rt->RunFrames(1);
    EXPECT_NEAR(ball->position().x, 3.f, 1e-4f);
    EXPECT_NEAR(ball->transform().position().x, 3.f, 1e-4f);
    EXPECT_TRUE(Finds({3, 5, 0}, ball->gameObject()));
}
