// A body's shape is made of the colliders on its object and below it. Parts that come and go are
// gathered and the shape is rebuilt once, before the next step or query; these check that what
// the world answers is always the body as it stands, whatever happened to it since the last step.
#include <gtest/gtest.h>

#include <bullet/LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/PhysicsFixture.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {
std::atomic<long> libraryAllocations{0};
void* CountingAlloc(size_t n) {
    libraryAllocations.fetch_add(1);
    return std::malloc(n);
}
void PlainFree(void* p) { std::free(p); }

class BodyPartsTest : public PhysicsFixture {
protected:
    GameObject* Floor() {
        auto* go = GameObject::Create("Floor");
        go->transform().SetPosition({0, -0.5f, 0});
        go->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
        return go;
    }
    // A half-metre box on a new child of `parent` at `at` in the parent's space.
    static GameObject* Part(const std::string& name, GameObject& parent, const glm::vec3& at) {
        auto* go = GameObject::Create(name);
        go->transform().SetParent(&parent.transform(), false);
        go->transform().SetLocalPosition(at);
        go->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.5f));
        return go;
    }
    // What the world holds at `at`: the object found there, or "" for nothing, and its body.
    struct Found {
        std::string name;
        Rigidbody* body = nullptr;
    };
    static Found At(const glm::vec3& at) {
        auto hits = Physics::OverlapSphere(at, 0.05f);
        if (hits.size() != 1) return {hits.empty() ? "" : "several", nullptr};
        return {hits[0]->gameObject().name(), hits[0]->attachedRigidbody()};
    }
};
} // namespace

// Parts added, destroyed, switched off, moved out and added again, all between two steps: a query
// in that same frame and after the next step sees the body's shape as it now stands.
TEST_F(BodyPartsTest, ABodysShapeIsExactlyItsCollidersAfterChangesWithinOneFrame) {
    auto* bodyObject = GameObject::Create("Body");
    bodyObject->transform().SetPosition({0, 5, 0});
    auto* rb = bodyObject->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    std::vector<GameObject*> parts;
    for (int i = 0; i < 5; ++i)
        parts.push_back(Part("P" + std::to_string(i), *bodyObject, {2.f * float(i), 0, 0}));
    rt->Frame();

    Part("P5", *bodyObject, {10, 0, 0});
    Objects::DestroyImmediate(parts[1]);
    parts[2]->SetActive(false);
    Objects::DestroyImmediate(parts[3]->GetComponent<BoxCollider>());
    parts[4]->transform().SetParent(nullptr, true);
    auto* second = parts[0]->AddComponent<BoxCollider>();
    second->SetSize(glm::vec3(0.5f));
    second->SetCenter({0, 2, 0});
    bodyObject->AddComponent<SphereCollider>()->SetRadius(0.25f);
    // Back on again in the same frame: it is a part once more.
    parts[2]->SetActive(false);
    parts[2]->SetActive(true);

    struct Expect {
        glm::vec3 at;
        const char* name;
        bool onBody;
    };
    const std::vector<Expect> expected = {
        {{0, 5, 0}, "several", false}, // P0's box and the body's own sphere
        {{0, 7, 0}, "P0", true},       {{2, 5, 0}, "", false},   {{4, 5, 0}, "P2", true},
        {{6, 5, 0}, "", false},        {{8, 5, 0}, "P4", false}, {{10, 5, 0}, "P5", true},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Expect& e : expected) {
            Found f = At(e.at);
            EXPECT_EQ(f.name, e.name) << "pass " << pass << " at x=" << e.at.x << " y=" << e.at.y;
            if (f.name != "several") {
                EXPECT_EQ(f.body, e.onBody ? rb : nullptr) << f.name;
            }
        }
        Collider* p5 = bodyObject->transform().Find("P5")->gameObject().GetComponent<Collider>();
        EXPECT_NEAR(p5->bounds().center.x, 10.f, 1e-4f) << "pass " << pass;
        EXPECT_NEAR(second->bounds().center.y, 7.f, 1e-4f) << "pass " << pass;
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({10, 9, 0}, {0, -1, 0}, hit, 10.f)) << "pass " << pass;
        EXPECT_EQ(hit.collider, p5);
        EXPECT_FALSE(Physics::Raycast({6, 9, 0}, {0, -1, 0}, hit, 10.f)) << "pass " << pass;
        rt->Frame();
    }

    // Moved as a whole, the parts go along in their places.
    bodyObject->transform().SetPosition({0, 20, 0});
    rt->Frame();
    EXPECT_EQ(At({10, 20, 0}).name, "P5");
    EXPECT_EQ(At({8, 20, 0}).name, "");
}

// A kinematic row of boxes, from one box up to more parts than the compound keeps a tree for: a
// ball dropped on the far end lands on it and comes to rest there.
TEST_F(BodyPartsTest, ABallLandsOnTheFarEndOfARowOfParts) {
    for (int count : {1, 6, 40, 300}) {
        SCOPED_TRACE(count);
        auto* row = GameObject::Create("Row" + std::to_string(count));
        row->transform().SetPosition({0, 0, 10.f * float(count % 7)});
        auto* rb = row->AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        for (int i = 0; i < count; ++i)
            Part("Part", *row, {0.5f * float(i), 0, 0});
        const float endX = 0.5f * float(count - 1);
        auto* ball = GameObject::Create("Ball");
        ball->transform().SetPosition({endX, 2, row->transform().position().z});
        auto* ballBody = ball->AddComponent<Rigidbody>();
        ball->AddComponent<SphereCollider>()->SetRadius(0.2f);
        rt->RunFor(2.f);
        EXPECT_NEAR(ballBody->position().y, 0.25f + 0.2f, 0.03f);
        EXPECT_EQ(At({endX, 0, row->transform().position().z}).body, rb);
        Objects::DestroyImmediate(ball);
        Objects::DestroyImmediate(row);
    }
}

// A coin as the prefab has it: its collider listed before its body. Switched off and on, as a pool
// does, it comes back whole without making anything anew.
TEST_F(BodyPartsTest, APooledObjectWhoseColliderComesBeforeItsBodyComesBackAsItWas) {
    Floor();
    auto* coin = GameObject::Create("Coin");
    coin->transform().SetPosition({0, 0.5f, 0});
    auto* box = coin->AddComponent<BoxCollider>();
    box->SetSize({1, 0.4f, 1});
    auto* rb = coin->AddComponent<Rigidbody>();
    rt->RunFor(1.f);
    // One cycle first, so that every list has its room.
    coin->SetActive(false);
    coin->SetActive(true);
    rt->RunFor(1.f);

    btAlignedAllocSetCustom(CountingAlloc, PlainFree);
    const long before = libraryAllocations.load();
    long heap = 0;
    {
        AllocationCount count;
        coin->SetActive(false);
        coin->transform().SetPosition({3, 2, 0});
        coin->SetActive(true);
        heap = count.allocations();
    }
    const long made = libraryAllocations.load() - before;
    btAlignedAllocSetCustom(nullptr, nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(heap, 0);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    EXPECT_EQ(At({3, 2, 0}).body, rb);
    rt->RunFor(1.5f);
    EXPECT_NEAR(rb->position().y, 0.2f, 0.03f) << "it falls and lands as one body";
}

// What rests on an object holds it only through their pair: when the object is switched off, a
// pool's way, the pair goes and what rested on it falls to the floor below.
TEST_F(BodyPartsTest, WhatRestedOnAnObjectSwitchedOffFalls) {
    for (bool shelfIsBody : {true, false}) {
        SCOPED_TRACE(shelfIsBody ? "a body" : "scenery");
        rt = nullptr;
        SetUp();
        Floor();
        auto* shelf = GameObject::Create("Shelf");
        shelf->transform().SetPosition({0, 0.5f, 0});
        shelf->AddComponent<BoxCollider>()->SetSize({2, 1, 2});
        if (shelfIsBody) shelf->AddComponent<Rigidbody>();
        auto* top = GameObject::Create("Top");
        top->transform().SetPosition({0, 1.5f, 0});
        top->AddComponent<BoxCollider>();
        auto* rb = top->AddComponent<Rigidbody>();
        rt->RunFor(2.f);
        ASSERT_NEAR(rb->position().y, 1.5f, 0.03f);
        shelf->SetActive(false);
        rt->RunFor(1.5f);
        EXPECT_NEAR(rb->position().y, 0.5f, 0.03f);
        shelf->SetActive(true);
        EXPECT_EQ(At({0, 0.9f, 0.9f}).name, "Shelf") << "it is back where it was";
    }
}
