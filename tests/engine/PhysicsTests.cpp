/*
 * Runs the physics world inside a headless runtime and checks what game code sees of it: resting
 * poses, trigger callbacks, queries, forces, layers and lifetimes. A test builds objects from
 * colliders and bodies, steps the runtime at 0.02 s a frame, then compares transforms, query
 * results or the shared trigger log with worked-out values. Order matters throughout: colliders
 * that are created or switched on can be queried at once, while moving a static collider or
 * changing a layer reaches the world with the next step. Expected lists of names also fix the
 * order, which follows creation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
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
// Filled by the recorders of whichever test is running and emptied in SetUp, as it lives longer
// than a single test.
std::vector<std::string> triggerLog;

// Writes "own name<-other's name", so one list shows which side was called, about whom, and in
// which order.
struct TriggerRecorder : Component {
    void OnTriggerEnter(Collider& other) override {
        triggerLog.push_back(gameObject().name() + "<-" + other.gameObject().name());
    }
};

// Destroys whatever enters it, at once, from inside the callback.
struct Shredder : Component {
    // The world is still handing out trigger calls when the object dies here, so calls waiting for
    // that object must be dropped.
    void OnTriggerEnter(Collider& other) override { Objects::DestroyImmediate(&other.gameObject()); }
};

class PhysicsTest : public PhysicsFixture {
protected:
    void SetUp() override {
        triggerLog.clear();
        PhysicsFixture::SetUp();
    }

    // The box is 1 high, so placing its centre half a unit below `topY` puts the surface at that
    // height.
    GameObject* Floor(float topY = 0.f) {
        auto* go = GameObject::Create("Floor");
        go->transform().SetPosition({0, topY - 0.5f, 0});
        go->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
        return go;
    }
    // Adds the body before the collider, so the collider joins an existing body. The opposite
    // order is tested separately. `rbOut` may be left null when the caller has no use for the
    // body.
    template <class C>
    GameObject* Body(const std::string& name, const glm::vec3& at, Rigidbody** rbOut = nullptr) {
        auto* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        go->AddComponent<C>();
        if (rbOut) *rbOut = rb;
        return go;
    }
    // Keeps the order it is given, so comparing the names also checks the order of the results.
    static std::vector<std::string> Names(const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs)
            out.push_back(c->gameObject().name());
        return out;
    }
};
} // namespace

TEST_F(PhysicsTest, DroppedBodiesComeToRestOnAStaticBoxAtTheirShapesHeight) {
    struct Case {
        const char* name;
        void (*make)(GameObject&);
        float restY;
    };
    // `restY` is the height of the body's origin when at rest on a floor at 0, which is the
    // distance from the origin down to the lowest point of its shape.
    const Case cases[] = {
        {"sphere", [](GameObject& g) { g.AddComponent<SphereCollider>()->SetRadius(0.5f); }, 0.5f},
        {"box", [](GameObject& g) { g.AddComponent<BoxCollider>(); }, 0.5f},
        {"capsule lying along x",
         [](GameObject& g) {
             auto* c = g.AddComponent<CapsuleCollider>();
             c->SetRadius(0.25f);
             c->SetHeight(1.5f);
             // Direction 0 lays the capsule along x, so it rests on its side at its radius, 0.25;
             // its height plays no part.
             c->SetDirection(0);
         },
         0.25f},
        {"box scaled twice",
         [](GameObject& g) {
             // The scale is set before the collider is added, and the half height of 0.5 doubles
             // to 1.
             g.transform().SetLocalScale(glm::vec3(2));
             g.AddComponent<BoxCollider>();
         },
         1.0f},
        {"sphere on a child, offset by its center",
         [](GameObject& g) {
             auto* child = GameObject::Create("Part");
             child->transform().SetParent(&g.transform(), false);
             child->transform().SetLocalPosition({0, 1, 0});
             auto* s = child->AddComponent<SphereCollider>();
             s->SetRadius(0.3f);
             // The sphere's centre is 1 + 0.2 = 1.2 above the body and its lowest point 0.3 below
             // that. The body's origin therefore rests 0.9 under the floor's surface.
             s->SetCenter({0, 0.2f, 0});
         },
         -0.9f},
    };
    Floor();
    std::vector<std::pair<const Case*, Rigidbody*>> bodies;
    float x = -15;
    for (auto& c : cases) {
        auto* go = GameObject::Create(c.name);
        go->transform().SetPosition({x, 4, 0});
        // A spacing of 6 keeps the five bodies from touching each other.
        x += 6;
        auto* rb = go->AddComponent<Rigidbody>();
        c.make(*go);
        bodies.push_back({&c, rb});
    }
    rt->RunFor(4.f);
    for (auto& [c, rb] : bodies) {
        SCOPED_TRACE(c->name);
        EXPECT_NEAR(rb->transform().position().y, c->restY, 0.03f);
        EXPECT_LT(glm::length(rb->velocity()), 0.05f);
        // Exact equality, because the transform is expected to hold the very pose of the body and
        // not one computed again.
        EXPECT_EQ(rb->transform().position(), rb->position()) << "the transform shows the body's pose";
    }
}

// A scaled part gets its shape built again in the old one's place; each size in turn is the one
// the body rests on, for a part on the body's object and one on a child, and for scenery.
TEST_F(PhysicsTest, ABodyScaledAgainAndAgainRestsOnItsNewestSize) {
    Floor();
    Rigidbody* whole = nullptr;
    GameObject* box = Body<BoxCollider>("Box", {-3, 2, 0}, &whole);
    auto* holder = GameObject::Create("Holder");
    holder->transform().SetPosition({3, 2, 0});
    holder->AddComponent<Rigidbody>();
    auto* part = GameObject::Create("Part");
    part->transform().SetParent(&holder->transform(), false);
    part->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* step = GameObject::Create("Step");
    // The centre stays at 0.5 while the scale changes, so the step grows both ways and its top
    // lies at 0.5 + 0.5 * scale.
    step->transform().SetPosition({0, 0.5f, 6});
    step->AddComponent<BoxCollider>();
    auto* onStep = GameObject::Create("On the step");
    onStep->transform().SetPosition({0, 4, 6});
    onStep->AddComponent<Rigidbody>();
    onStep->AddComponent<SphereCollider>()->SetRadius(0.5f);
    // The sizes go up and down: a stale larger shape would hold a body too high, a stale smaller
    // one would let it sink too low.
    for (float scale : {2.f, 0.5f, 3.f, 1.f}) {
        SCOPED_TRACE(scale);
        box->transform().SetLocalScale(glm::vec3(scale));
        part->transform().SetLocalScale(glm::vec3(scale));
        step->transform().SetLocalScale(glm::vec3(scale));
        // Each time from the same height, so a body left on an old size would show it.
        box->transform().SetPosition({-3, 4, 0});
        holder->transform().SetPosition({3, 4, 0});
        // Starts higher for a larger step, so the ball is clear of the step's top at each scale.
        onStep->transform().SetPosition({0, 4 + scale, 6});
        rt->RunFor(3.f);
        EXPECT_NEAR(box->transform().position().y, 0.5f * scale, 0.03f);
        EXPECT_NEAR(holder->transform().position().y, 0.5f * scale, 0.03f);
        // The step's top plus the ball's radius: at scale 3 that is 0.5 + 1.5 + 0.5 = 2.5. The
        // ball is never scaled, so any change comes from the scenery under it.
        EXPECT_NEAR(onStep->transform().position().y, 1.f + 0.5f * scale, 0.03f);
    }
}

// A collider switched off keeps its shape for when it comes back, but has no bounds and meets
// nothing meanwhile; switched on, it is the size it is then.
TEST_F(PhysicsTest, AColliderSwitchedOffAndOnIsGoneMeanwhileAndItsSizeOnceBack) {
    Floor();
    Rigidbody* rb = nullptr;
    GameObject* box = Body<BoxCollider>("Box", {0, 0.5f, 0}, &rb);
    rt->RunFor(1.f);
    auto* collider = box->GetComponent<BoxCollider>();
    collider->SetEnabled(false);
    // The size is zero straight away, with no step in between.
    EXPECT_EQ(collider->bounds().size, glm::vec3(0));
    rt->RunFor(1.f);
    EXPECT_LT(rb->position().y, -1.f) << "it falls through the floor";
    // Resized while switched off, so the shape kept from before is out of date when the collider
    // returns.
    collider->SetSize({2, 2, 2});
    box->transform().SetPosition({0, 3, 0});
    // The body has been falling for a second; without this it would start its new drop at that
    // speed.
    rb->SetVelocity(glm::vec3(0));
    collider->SetEnabled(true);
    rt->RunFor(3.f);
    EXPECT_NEAR(rb->position().y, 1.f, 0.03f);
    EXPECT_NEAR(collider->bounds().size.y, 2.f, 0.05f);
}

TEST_F(PhysicsTest, TriggersFireOncePerEntryOnBothSides) {
    auto* zone = GameObject::Create("Zone");
    zone->AddComponent<BoxCollider>()->SetIsTrigger(true);
    zone->GetComponent<BoxCollider>()->SetSize({2, 2, 2});
    zone->AddComponent<TriggerRecorder>();
    Rigidbody* rb = nullptr;
    auto* ball = Body<SphereCollider>("Ball", {-5, 0, 0}, &rb);
    // A kinematic body ignores gravity and goes just where its transform is put, which makes the
    // frame of each entry predictable.
    rb->SetIsKinematic(true);
    ball->AddComponent<TriggerRecorder>();

    // Moves the ball in equal steps with a frame after each. From -5 to 0 in 10 frames is 0.5 a
    // frame, small against the zone's width of 2, so no step can skip the zone.
    auto moveTo = [&](float x, int frames) {
        float from = ball->transform().position().x;
        for (int i = 1; i <= frames; ++i) {
            ball->transform().SetPosition({from + (x - from) * float(i) / float(frames), 0, 0});
            rt->Frame();
        }
    };
    moveTo(0, 10);
    // The callbacks see the entry in a fixed order: the first-created collider's side first.
    EXPECT_EQ(triggerLog, (std::vector<std::string>{"Zone<-Ball", "Ball<-Zone"}));
    rt->RunFrames(20);
    // The count stays at two because one entry is logged by both recorders, once for each side.
    EXPECT_EQ(triggerLog.size(), 2u) << "staying inside is not a new entry";
    moveTo(5, 10);
    moveTo(0, 10);
    EXPECT_EQ(triggerLog.size(), 4u) << "leaving and coming back is";

    // A dynamic body falling through a trigger is seen too.
    triggerLog.clear();
    Rigidbody* dropRb = nullptr;
    // Made without a recorder, so the gate's side alone appears in the log.
    Body<SphereCollider>("Drop", {4, 3, 0}, &dropRb);
    auto* gate = GameObject::Create("Gate");
    gate->transform().SetPosition({4, 0, 0});
    gate->AddComponent<BoxCollider>()->SetIsTrigger(true);
    gate->AddComponent<TriggerRecorder>();
    rt->RunFor(1.5f);
    EXPECT_EQ(triggerLog, (std::vector<std::string>{"Gate<-Drop"}));
    EXPECT_LT(dropRb->position().y, -3.f) << "a trigger does not stop what passes through";
}

TEST_F(PhysicsTest, ATriggerHandlerMayDestroyWhatEnteredIt) {
    auto* pit = GameObject::Create("Pit");
    pit->AddComponent<SphereCollider>()->SetIsTrigger(true);
    pit->GetComponent<SphereCollider>()->SetRadius(2.f);
    pit->AddComponent<TriggerRecorder>();
    pit->AddComponent<Shredder>();
    Ref<GameObject> a(Body<SphereCollider>("A", {0, 1, 0}));
    Ref<GameObject> b(Body<BoxCollider>("B", {0.5f, 0, 0}));
    // This recorder would write "B<-Pit" if B were called after the pit had destroyed it; the
    // expected log has no such line.
    b->AddComponent<TriggerRecorder>();
    rt->RunFrames(3);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(triggerLog, (std::vector<std::string>{"Pit<-A", "Pit<-B"}))
        << "no call reaches a destroyed object";
    // The pit's own collider is all that remains, so the destroyed objects left nothing behind in
    // the world.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 3.f).size() == 1u);
}

TEST_F(PhysicsTest, OverlapSphereIsOrderedByCreationExactAndFilteredByLayer) {
    const int coin = LayerMask::NameToLayer("Coin");
    // A negative index has to stop the test, since the masks below shift by it and such a shift is
    // undefined.
    ASSERT_GE(coin, 0) << "the settings file names the lane's layers";
    // Created right to left, so creation order and position order disagree.
    std::vector<GameObject*> made;
    for (int i = 0; i < 6; ++i) {
        auto* go = GameObject::Create("S" + std::to_string(i));
        go->transform().SetPosition({5.f - float(i), 0, 0});
        go->AddComponent<SphereCollider>()->SetRadius(0.25f);
        // S1, S3 and S5 are on Coin. S5 is also out of the query's reach, which leaves S1 and S3
        // for the masked query.
        if (i % 2 == 1) go->SetLayer(coin);
        made.push_back(go);
    }
    auto* zone = GameObject::Create("Trigger");
    zone->transform().SetPosition({2, 0, 0});
    zone->AddComponent<BoxCollider>()->SetIsTrigger(true);
    // A box turned 45 degrees: the sphere's box reaches its box, and would reach it unturned, but
    // the sphere misses it.
    auto* diamond = GameObject::Create("Diamond");
    // Seen from the query's centre, the box's near face is sqrt(1.9² + 1.9²) - 0.5 = 2.19 away,
    // outside the radius of 2. Unturned, its corner at (3.9, 1.4) would be 1.98 away and count as
    // a hit.
    diamond->transform().SetPosition({4.4f, 1.9f, 0});
    diamond->transform().SetEulerAngles({0, 0, 45});
    diamond->AddComponent<BoxCollider>();
    rt->Frame();

    const glm::vec3 c{2.5f, 0, 0};
    // The sphere reaches x = 0.5 to 4.5. S0 at 5 and S5 at 0 are 2.5 from the centre, more than 2
    // + 0.25, so both are left out.
    EXPECT_EQ(Names(Physics::OverlapSphere(c, 2.f)),
              (std::vector<std::string>{"S1", "S2", "S3", "S4", "Trigger"}));
    EXPECT_EQ(Names(Physics::OverlapSphere(c, 2.f, 1u << coin)), (std::vector<std::string>{"S1", "S3"}));
    EXPECT_EQ(Names(Physics::OverlapSphere(c, 2.f, Physics::kAllLayers, QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(Physics::OverlapSphere(c, 2.f).size(), 4u);
    // Asking for triggers in the call overrides the global setting, while the call before it,
    // which names no preference, follows it.
    EXPECT_EQ(Physics::OverlapSphere(c, 2.f, Physics::kAllLayers, QueryTriggerInteraction::Collide).size(),
              5u);
    Physics::SetQueriesHitTriggers(true);

    std::vector<Collider*> reused;
    reused.reserve(16);
    // With room reserved for 16 and 5 hits, an unchanged address shows that the list was filled in
    // place.
    auto* storage = reused.data();
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(c, 2.f, reused), 5);
    EXPECT_EQ(reused.data(), storage);
    EXPECT_EQ(reused, Physics::OverlapSphere(c, 2.f));
    Collider* few[2] = {};
    // The return value is the number written, not the number overlapping: five colliders qualify,
    // and the two kept are the first created.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(c, 2.f, few, 2), 2);
    EXPECT_EQ(Names({few[0], few[1]}), (std::vector<std::string>{"S1", "S2"}));

    // S0 has a radius of 0.25, so a probe of 0.2 touches it up to 0.45 away: 0.4 hits and 0.5
    // misses.
    EXPECT_TRUE(Physics::CheckSphere({5, 0.4f, 0}, 0.2f));
    EXPECT_FALSE(Physics::CheckSphere({5, 0.5f, 0}, 0.2f));
    EXPECT_FALSE(Physics::CheckSphere({5, 0, 0}, 0.5f, 1u << coin)) << "S0 is on Default, S1 too far";
}

TEST_F(PhysicsTest, RaycastReportsTheNearestHitThatPassesTheMask) {
    const int coin = LayerMask::NameToLayer("Coin");
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 3; ++i) {
        auto* go = GameObject::Create("Box" + std::to_string(i));
        // The boxes stand at x = 9, 6 and 3, so the nearest one was created last and a result
        // taken in creation order would be wrong.
        go->transform().SetPosition({9.f - 3.f * float(i), 0, 0});
        go->AddComponent<BoxCollider>();
        boxes.push_back(go);
    }
    boxes[2]->SetLayer(coin);
    rt->Frame();

    RaycastHit hit;
    // The direction has length 2 on purpose: the distance is still in world units, 3 - 0.5 = 2.5,
    // so the vector's length does not scale it.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {2, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Box2");
    EXPECT_NEAR(hit.distance, 2.5f, 0.01f);
    EXPECT_NEAR(hit.point.x, 2.5f, 0.01f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), nullptr);

    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100.f, ~(1u << coin)));
    EXPECT_EQ(hit.collider->gameObject().name(), "Box1");
    // The nearest face is 2.5 away, just past this range of 2.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 2.f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {-1, 0, 0}));

    // The default ray mask leaves this layer out, so the same kind of ray that hit Box2 above now
    // goes on to Box1.
    boxes[2]->SetLayer(2); // Ignore Raycast
    rt->Frame();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Box1") << "a layer change reaches physics on the next step";

    // A part of a compound body reports itself and its body.
    auto* boat = GameObject::Create("Boat");
    boat->transform().SetPosition({0, 5, 0});
    auto* rb = boat->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    boat->AddComponent<BoxCollider>();
    auto* mast = GameObject::Create("Mast");
    mast->transform().SetParent(&boat->transform(), false);
    mast->transform().SetLocalPosition({3, 0, 0});
    mast->AddComponent<SphereCollider>();
    // No frame has run since the boat was built, so new colliders must be visible to queries at
    // once. Box2 lies further down the same ray, which makes the mast the nearest hit.
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Mast");
    EXPECT_EQ(hit.rigidbody(), rb);
    EXPECT_NEAR(hit.point.y, 5.5f, 0.01f);
}

TEST_F(PhysicsTest, TransformsMovedByCodeMoveTheirBodiesAndColliders) {
    Floor();
    Rigidbody* kin = nullptr;
    auto* pusher = Body<BoxCollider>("Pusher", {-3, 0.5f, 0}, &kin);
    kin->SetIsKinematic(true);
    Rigidbody* ballRb = nullptr;
    Body<SphereCollider>("Ball", {0, 0.5f, 0}, &ballRb);
    auto* wall = GameObject::Create("Wall");
    wall->AddComponent<BoxCollider>();
    wall->transform().SetPosition({0, 10, 0});
    auto* holder = GameObject::Create("Holder");
    holder->transform().SetPosition({10, 5, 0});
    Rigidbody* carriedRb = nullptr;
    auto* carried = Body<SphereCollider>("Carried", {10, 5, 0}, &carriedRb);
    // Without gravity the parent's move is the one thing that can shift this body.
    carriedRb->SetUseGravity(false);
    carried->transform().SetParent(&holder->transform());
    rt->RunFrames(5);

    for (int i = 0; i < 60; ++i) {
        pusher->transform().Translate({0.05f, 0, 0});
        rt->Frame();
        // Checked in each frame, so a body trailing its transform by a step fails at once and not
        // just at the end.
        ASSERT_EQ(kin->position(), pusher->transform().position()) << "frame " << i;
    }
    EXPECT_NEAR(pusher->transform().position().x, 0.f, 1e-4f);
    // 60 moves of 0.05 bring the pusher from -3 to 0. Its front face is then at 0.5, and a ball of
    // radius 0.5 ahead of it has its centre near 1.
    EXPECT_GT(ballRb->position().x, 0.9f) << "the kinematic body pushed the ball ahead of it";

    wall->transform().SetPosition({20, 0, 20});
    EXPECT_TRUE(Physics::CheckSphere({0, 10, 0}, 0.1f)) << "a static move waits for the step";
    rt->Frame();
    EXPECT_FALSE(Physics::CheckSphere({0, 10, 0}, 0.1f));
    EXPECT_TRUE(Physics::CheckSphere({20, 0, 20}, 0.1f));

    holder->transform().Translate({0, 0, 4});
    rt->Frame();
    EXPECT_NEAR(carriedRb->position().z, 4.f, 1e-4f) << "a body is carried along by its parent";
    EXPECT_NEAR(carried->transform().position().z, 4.f, 1e-4f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float mass;
        bool torque;
        float expected;
    };
    // Vector (4, 0, 0) applied once before a step of 0.02 s; a unit-diameter sphere of mass m has
    // inertia 0.1 m.
    const Case cases[] = {
        {ForceMode::Force, 2, false, 4.f / 2 * 0.02f},    {ForceMode::Force, 1, false, 4.f * 0.02f},
        {ForceMode::Acceleration, 2, false, 4.f * 0.02f}, {ForceMode::Impulse, 2, false, 4.f / 2},
        {ForceMode::VelocityChange, 2, false, 4.f},       {ForceMode::Force, 2, true, 4.f / 0.2f * 0.02f},
        {ForceMode::Acceleration, 2, true, 4.f * 0.02f},  {ForceMode::Impulse, 2, true, 4.f / 0.2f},
        {ForceMode::VelocityChange, 2, true, 4.f},
    };
    int i = 0;
    for (auto& c : cases) {
        Rigidbody* rb = nullptr;
        // The bodies stay in the world for the later cases. The fastest one drifts about 1.3 at 4
        // units a second before the test ends, less than the gap of 2 to its neighbour.
        Body<SphereCollider>("B" + std::to_string(i), {float(i) * 3, 0, 0}, &rb);
        rb->SetMass(c.mass);
        rb->SetUseGravity(false);
        // Any angular drag would take a little off the spin and spoil the comparison with the
        // plain formula.
        rb->SetAngularDrag(0);
        rt->Frame();
        if (c.torque)
            rb->AddTorque({4, 0, 0}, c.mode);
        else
            rb->AddForce({4, 0, 0}, c.mode);
        rt->Frame();
        SCOPED_TRACE(std::to_string(i) + (c.torque ? " torque" : " force"));
        float got = c.torque ? rb->angularVelocity().x : rb->velocity().x;
        // The tolerance is relative because the expected values run from 0.04 up to 20.
        EXPECT_NEAR(got, c.expected, c.expected * 1e-3f);
        rt->Frame();
        float later = c.torque ? rb->angularVelocity().x : rb->velocity().x;
        EXPECT_NEAR(later, c.expected, c.expected * 1e-3f) << "a force lasts one step";
        ++i;
    }

    Rigidbody* rb = nullptr;
    Body<SphereCollider>("Dragged", {0, 20, 0}, &rb);
    rb->SetUseGravity(false);
    rb->SetDrag(5);
    rt->Frame();
    rb->SetVelocity({1, 0, 0});
    rt->Frame();
    // Drag divides the speed by 1 + drag * step: 1 / 1.1 = 0.909. Multiplying by 1 - 0.1 would
    // give 0.9, which this tolerance tells apart.
    EXPECT_NEAR(rb->velocity().x, 1.f / (1.f + 5 * 0.02f), 1e-4f);
}

TEST_F(PhysicsTest, FrozenAxesHoldAgainstForcesAndContacts) {
    auto* ramp = GameObject::Create("Ramp");
    ramp->transform().SetEulerAngles({0, 0, 30});
    ramp->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    Rigidbody* rb = nullptr;
    auto* box = Body<BoxCollider>("Box", {0, 3, 0}, &rb);
    rb->SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                       RigidbodyConstraints::FreezeRotation);
    for (int i = 0; i < 100; ++i) {
        // Applied anew before each step, as a force lasts for one step only.
        rb->AddForce({50, 0, 50});
        rb->AddTorque({10, 10, 10});
        rt->Frame();
    }
    glm::vec3 p = box->transform().position();
    EXPECT_FLOAT_EQ(p.x, 0.f);
    EXPECT_FLOAT_EQ(p.z, 0.f);
    // The ramp's surface is 0.58 high at x = 0 and 0.87 under the box's uphill edge at x = 0.5.
    // The unturned box rests on that edge, with its centre near 1.37.
    EXPECT_LT(p.y, 1.5f) << "it still falls onto the ramp";
    EXPECT_GT(p.y, 0.4f) << "and rests on it";
    glm::quat q = box->transform().rotation();
    // A quaternion and its negative are the same rotation, so the size of w is compared; 1 means
    // no turn at all.
    EXPECT_NEAR(std::abs(q.w), 1.f, 1e-5f) << "the ramp's slope did not turn it";

    Rigidbody* hover = nullptr;
    Body<SphereCollider>("Hover", {8, 8, 8}, &hover);
    hover->SetConstraints(RigidbodyConstraints::FreezePositionY);
    // The downward part must have no effect, and neither must gravity, while the sideways part
    // carries the body 0.6 along z in 30 steps.
    hover->SetVelocity({0, -3, 1});
    rt->RunFrames(30);
    EXPECT_FLOAT_EQ(hover->position().y, 8.f);
    EXPECT_GT(hover->position().z, 8.5f);
}

TEST_F(PhysicsTest, TheCollisionMatrixFromTheSettingsFileLetsCoinsPassThroughEachOther) {
    const int coin = LayerMask::NameToLayer("Coin");
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(coin, coin));
    // Coins still meet layer 0, where the floor is; without that they would not land at all.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(coin, 0));
    Floor();
    auto stack = [&](float x, int layer) {
        std::vector<Rigidbody*> out;
        for (int i = 0; i < 2; ++i) {
            Rigidbody* rb = nullptr;
            // The two balls start with centres at 0.5 and 1.7, leaving a gap of 0.2, so the upper
            // one has to fall onto the lower or through it.
            auto* go = Body<SphereCollider>("L" + std::to_string(layer) + "_" + std::to_string(i),
                                            {x, 0.5f + 1.2f * float(i), 0}, &rb);
            // The layer is set after the body and collider exist, so it has to reach the world as
            // a later change.
            go->SetLayer(layer);
            out.push_back(rb);
        }
        return out;
    };
    auto coins = stack(0, coin);
    const int big = LayerMask::NameToLayer("BigObject");
    auto plain = stack(5, big);
    rt->RunFor(2.f);
    // Both coins end at the same height in the same place, while the other pair stops one diameter
    // apart, at 0.5 and 1.5.
    EXPECT_NEAR(coins[1]->position().y, 0.5f, 0.03f) << "the upper coin fell through the lower one";
    EXPECT_NEAR(plain[1]->position().y, 1.5f, 0.05f) << "other bodies stack";

    Physics::IgnoreLayerCollision(big, big);
    // The pair has been resting on each other, so the new rule must also undo a contact that
    // already exists.
    rt->RunFor(1.f);
    EXPECT_NEAR(plain[1]->position().y, 0.5f, 0.05f) << "a matrix change in code takes effect";
}

TEST_F(PhysicsTest, BodiesAndCollidersSurviveReparentingDestructionAndUnloading) {
    Floor();
    // A collider made before its body is taken into it, and falls with it.
    auto* go = GameObject::Create("Late");
    go->transform().SetPosition({0, 3, 0});
    go->AddComponent<SphereCollider>();
    // Without a body the collider counts as scenery and can be found before any step has run.
    EXPECT_TRUE(Physics::CheckSphere({0, 3, 0}, 0.1f));
    auto* rb = go->AddComponent<Rigidbody>();
    EXPECT_EQ(go->GetComponent<SphereCollider>()->attachedRigidbody(), rb);
    rt->RunFor(1.5f);
    EXPECT_NEAR(go->transform().position().y, 0.5f, 0.03f);

    // Disabling the body leaves its collider as scenery where it is.
    rb->SetEnabled(false);
    EXPECT_EQ(go->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    go->transform().SetPosition({0, 6, 0});
    rt->RunFrames(10);
    // Ten steps without falling show that gravity no longer acts on the object once its body is
    // disabled.
    EXPECT_FLOAT_EQ(go->transform().position().y, 6.f);
    rb->SetEnabled(true);

    // Objects destroyed in the middle of a frame, and then the whole scene.
    struct Destroyer : Component {
        std::vector<Ref<GameObject>> victims;
        void FixedUpdate() override {
            for (auto& v : victims)
                if (v) Objects::Destroy(v.Get());
            // Destroy has already been called on the first victim in the loop above, so this puts
            // one object through both ways of being destroyed in the same step.
            if (!victims.empty() && victims[0]) Objects::DestroyImmediate(victims[0].Get());
        }
    };
    auto* killer = GameObject::Create("Killer")->AddComponent<Destroyer>();
    for (int i = 0; i < 20; ++i) {
        // Columns and rows are 1 apart, the width of a box, so neighbours touch and are in contact
        // when they are destroyed.
        auto* v = Body<BoxCollider>("V" + std::to_string(i), {float(i % 5), 2.f + float(i / 5), 3});
        // Making boxes 0, 3, 6 and so on triggers means that trigger overlaps, too, are pending as
        // their objects go.
        if (i % 3 == 0) v->GetComponent<BoxCollider>()->SetIsTrigger(true);
        killer->victims.emplace_back(v);
    }
    rt->RunFrames(3);
    for (auto& v : killer->victims)
        EXPECT_FALSE(v);
    auto* other = SceneManager::CreateScene("Other");
    // Names its scene outright, so the object does not depend on which scene is active and
    // survives the unloading of "Test".
    auto* survivor = GameObject::Create("Survivor", *other);
    survivor->AddComponent<SphereCollider>();
    SceneManager::UnloadScene(SceneManager::GetSceneByName("Test"));
    rt->RunFrames(3);
    // The radius takes in everything the test has built, so a single name shows that no collider
    // of the unloaded scene is left.
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 100.f)), (std::vector<std::string>{"Survivor"}));
}

TEST_F(PhysicsTest, APooledBodySwitchedOffLeavesTheWorldAndComesBackAtRestWhereItWasPut) {
    Floor();
    auto* zone = GameObject::Create("Zone");
    zone->transform().SetPosition({10, 0.5f, 0});
    zone->AddComponent<BoxCollider>()->SetIsTrigger(true);
    zone->AddComponent<TriggerRecorder>();
    Rigidbody* rb = nullptr;
    auto* coin = Body<SphereCollider>("Coin", {10, 0.5f, 0}, &rb);
    // A part on a child and a trigger of its own, as a pooled coin carries.
    auto* part = GameObject::Create("Part");
    part->transform().SetParent(&coin->transform(), false);
    part->transform().SetLocalPosition({0.6f, 0, 0});
    part->AddComponent<SphereCollider>()->SetRadius(0.2f);
    rt->RunFrames(5);
    // One body makes two entries, since each of its colliders counts for itself: the part spans x
    // = 10.4 to 10.8 and the zone ends at 10.5.
    const std::vector<std::string> entries{"Zone<-Coin", "Zone<-Part"};
    ASSERT_EQ(triggerLog, entries);
    triggerLog.clear();

    coin->SetActive(false);
    const std::vector<std::string> scenery{"Floor", "Zone"};
    EXPECT_EQ(Names(Physics::OverlapSphere({10, 0.5f, 0}, 2.f)), scenery);
    RaycastHit hit;
    // Triggers are ignored so that the ray is not stopped by the zone, which stands above the
    // floor at this spot.
    ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit, 10.f, Physics::kDefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name(), "Floor") << "a parked body is not hit";
    // Put back somewhere else while off, as a pool does; it stays where it was put.
    auto* pool = GameObject::Create("Pool");
    coin->transform().SetParent(&pool->transform(), true);
    coin->transform().SetPosition({0, 3, 0});
    // Given to a body that is out of the world; the zero velocity checked after it returns shows
    // the force was not stored.
    rb->AddForce({0, 500, 0});
    rt->RunFrames(10);
    EXPECT_EQ(coin->transform().position(), glm::vec3(0, 3, 0));

    coin->transform().SetParent(nullptr, true);
    coin->transform().SetPosition({10, 2, 0});
    coin->SetActive(true);
    // Checked before any step, so switching on must itself put the body at the transform's new
    // place.
    EXPECT_EQ(rb->position(), glm::vec3(10, 2, 0));
    EXPECT_EQ(rb->velocity(), glm::vec3(0)) << "no speed or force is kept from before";
    EXPECT_EQ(part->GetComponent<SphereCollider>()->attachedRigidbody(), rb);
    // The part's place follows from the coin's, 10 + 0.6, so the child collider has come back
    // along with its parent at the new position.
    EXPECT_EQ(Names(Physics::OverlapSphere({10.6f, 2, 0}, 0.1f)), std::vector<std::string>{"Part"});
    rt->RunFor(1.5f);
    EXPECT_NEAR(coin->transform().position().y, 0.5f, 0.03f) << "it falls and lands again";
    EXPECT_EQ(triggerLog, entries) << "coming back into the zone is a new entry";

    // A part switched off while its body was away does not come back with it.
    coin->SetActive(false);
    part->SetActive(false);
    coin->SetActive(true);
    EXPECT_TRUE(Physics::OverlapSphere({10.6f, 0.5f, 0}, 0.1f).empty());
    EXPECT_EQ(part->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    // Switching the part on by itself joins it to the body that is already in the world, without
    // cycling the coin.
    part->SetActive(true);
    EXPECT_EQ(part->GetComponent<SphereCollider>()->attachedRigidbody(), rb);

    // Changed or destroyed while off: the next switch-on sees the change, nothing dangles.
    coin->SetActive(false);
    coin->GetComponent<SphereCollider>()->SetRadius(1.f);
    rb->SetMass(3.f);
    coin->SetActive(true);
    // With radius 1 the coin's top is near 1.5. The old one, like the zone, ends near 1, below the
    // probe's lowest point at 1.3, so a hit proves the new size.
    EXPECT_EQ(Names(Physics::OverlapSphere({10, 1.4f, 0}, 0.1f)), std::vector<std::string>{"Coin"});
    coin->SetActive(false);
    // The child goes first, then its parent, both while parked.
    Objects::DestroyImmediate(part);
    Objects::DestroyImmediate(coin);
    rt->RunFrames(3);
    EXPECT_EQ(Names(Physics::OverlapSphere({10, 0.5f, 0}, 2.f)), scenery);

    // Parked objects outlive the world they were parked in.
    auto* late = Body<SphereCollider>("Late", {0, 2, 0});
    late->SetActive(false);
    // Ends the engine while an object is still parked; getting through this teardown is the whole
    // check.
    rt.reset();
}

// A coin-sized box thrown at a thin plate moves further than the plate is thick in one step: a
// discrete step jumps it, a swept one stops it on the plate's face.
TEST_F(PhysicsTest, AContinuousBodyStopsAtAThinPlateADiscreteOneJumps) {
    auto* plate = GameObject::Create("Plate");
    plate->transform().SetPosition({0, 0, 0});
    plate->AddComponent<BoxCollider>()->SetSize({20, 0.2f, 20});
    for (bool continuous : {false, true}) {
        Rigidbody* rb = nullptr;
        // The two boxes start 8 apart over the same plate, so the first cannot get in the way of
        // the second.
        auto* coin =
            Body<BoxCollider>(continuous ? "Swept" : "Discrete", {continuous ? 4.f : -4.f, 1.5f, 0}, &rb);
        coin->GetComponent<BoxCollider>()->SetSize({1, 0.4f, 1});
        rb->SetUseGravity(false);
        rb->SetContinuousCollision(continuous);
        // A step of 0.02 s covers 1.8. From 1.5 the discrete box lands at -0.3, where it spans
        // -0.5 to -0.1, already under a plate that spans -0.1 to 0.1.
        rb->SetVelocity({0, -90, 0});
        rt->RunFrames(6);
        if (continuous)
            EXPECT_GT(rb->position().y, 0.f) << "the swept body stays on the plate";
        else
            EXPECT_LT(rb->position().y, -1.f)
                << "the discrete body passes through, as the lane bed once let coins";
    }
}
