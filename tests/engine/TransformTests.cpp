/*
 * Checks how a transform's local and world pose follow each other through a tree of parents, and
 * the rotation helpers used with it: Euler conversion, LookRotation and Nlerp. Each test gets its
 * own runtime and scene from the fixture. The later tests build one small tree with an inactive
 * branch and use it for child order, path lookup, parent change callbacks and activity. Two tests
 * count allocations, and there the order matters: lists get their room first, then the counted
 * moves run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The same rotation: q and -q both count.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b, float eps = 1e-4f) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and abs
    // folds q and -q together. That curve is flat near 1: an eps of 1e-4 lets through about 1.6
    // degrees, so a finer check has to compare rotated axes instead.
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f, eps)
        << "a=(" << a.w << "," << a.x << "," << a.y << "," << a.z << ") b=(" << b.w << "," << b.x << ","
        << b.y << "," << b.z << ")";
}

glm::quat AboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Transforms");
    }
    // A parent at (1,2,3), turned 90 degrees about y and scaled by 2.
    GameObject* TurnedParent() {
        auto* p = GameObject::Create("Parent");
        p->transform().SetLocalPosition({1, 2, 3});
        p->transform().SetLocalRotation(AboutY(90));
        // The scale is equal on all axes, so turned children get no shear and their world scale is
        // a plain vector.
        p->transform().SetLocalScale({2, 2, 2});
        return p;
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(TransformTest, WorldPoseComposesParentsRotationAndScale) {
    auto* parent = TurnedParent();
    auto* child = GameObject::Create("Child");
    child->transform().SetParent(&parent->transform(), false);
    child->transform().SetLocalPosition({1, 0, 0});
    child->transform().SetLocalRotation(AboutY(45));
    auto* grandchild = GameObject::Create("Grandchild");
    grandchild->transform().SetParent(&child->transform(), false);
    grandchild->transform().SetLocalPosition({0, 0, 1});

    // +x turned 90 degrees about y is -z; the parent's scale doubles the offset.
    ExpectNear(child->transform().position(), {1, 2, 1});
    ExpectSameRotation(child->transform().rotation(), AboutY(135));
    ExpectNear(child->transform().forward(), AboutY(135) * glm::vec3(0, 0, 1));
    ExpectNear(child->transform().lossyScale(), {2, 2, 2});
    // The local (0,0,1) is doubled by the top parent and turned 135 degrees in all: an offset of
    // about (1.41, 0, -1.41) and a world position near (2.41, 2, -0.41).
    ExpectNear(grandchild->transform().position(), glm::vec3(1, 2, 1) + AboutY(135) * glm::vec3(0, 0, 2));

    // Moving the parent moves the cached world pose of everything under it.
    parent->transform().SetLocalPosition({0, 0, 0});
    // This position was already read above, so a cached world pose that wasn't refreshed would
    // still say (1,2,1).
    ExpectNear(child->transform().position(), {0, 0, -2});

    Transform& g = grandchild->transform();
    ExpectNear(g.InverseTransformPoint(g.TransformPoint({0.5f, -1, 3})), {0.5f, -1, 3});
    g.SetPosition({4, 5, 6});
    ExpectNear(g.position(), {4, 5, 6});
    g.SetRotation(AboutY(-30));
    ExpectSameRotation(g.rotation(), AboutY(-30));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalPose) {
    struct Case {
        const char* name;
        bool worldStays;
    };
    for (Case c : {Case{"world pose stays", true}, Case{"local pose stays", false}}) {
        SCOPED_TRACE(c.name);
        auto* parent = TurnedParent();
        auto* child = GameObject::Create("Child");
        child->transform().SetLocalPosition({5, 0, 0});
        child->transform().SetLocalRotation(AboutY(10));
        child->transform().SetLocalScale({4, 4, 4});

        // With the world pose kept, the local one absorbs the parent: scale 4 / 2 = 2 and rotation
        // 10 - 90 = -80 degrees. With the local pose kept, the world one changes: x 5 doubles to
        // 10 and turns to -z, so the child lands at (1, 2, -7), turned 90 + 10 = 100 degrees.
        child->transform().SetParent(&parent->transform(), c.worldStays);
        Transform& t = child->transform();
        EXPECT_EQ(t.parent(), &parent->transform());
        if (c.worldStays) {
            ExpectNear(t.position(), {5, 0, 0});
            ExpectSameRotation(t.rotation(), AboutY(10));
            ExpectNear(t.lossyScale(), {4, 4, 4});
            ExpectNear(t.localScale(), {2, 2, 2});
            ExpectSameRotation(t.localRotation(), AboutY(-80));
        } else {
            ExpectNear(t.localPosition(), {5, 0, 0});
            ExpectNear(t.position(), glm::vec3(1, 2, 3) + AboutY(90) * glm::vec3(10, 0, 0));
            ExpectSameRotation(t.rotation(), AboutY(100));
        }

        // Back to a root: with the world pose kept, local becomes world.
        glm::vec3 world = t.position();
        t.SetParent(nullptr, true);
        EXPECT_EQ(t.parent(), nullptr);
        ExpectNear(t.localPosition(), world);
        EXPECT_EQ(child->scene(), parent->scene());
        // The child is a root again by now, so it doesn't go with the parent and the next line
        // still has a live object to destroy.
        Objects::DestroyImmediate(parent);
        Objects::DestroyImmediate(child);
    }
}

TEST_F(TransformTest, AnObjectCannotBeParentedUnderItsOwnDescendant) {
    auto* a = GameObject::Create("A");
    auto* b = GameObject::Create("B");
    b->transform().SetParent(&a->transform());
    // Accepting this would close a loop, and a walk up the parents would never end. The call is
    // refused instead: it logs a message and leaves the first link as it was.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
    EXPECT_TRUE(Log::Contains("own descendant"));
}

TEST_F(TransformTest, EulerAnglesRoundTripInDegreesWithinZeroTo360) {
    struct Case {
        glm::vec3 in, out;
    };
    // Angles come back wrapped: -90 as 270 and 450 as 90. No row has x strictly between 90 and
    // 270, because such a rotation has a second triple: (100,0,0) is the same turn as
    // (80,180,180). In the last row, adding 360 to -0.00001 in float rounds to 360 itself, which
    // is outside the range, so 0 is expected.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{0, 90, 0}, {0, 90, 0}},           {{0, 180, 0}, {0, 180, 0}},
        {{0, 270, 0}, {0, 270, 0}},       {{0, 0, 90}, {0, 0, 90}},           {{0, 0, 180}, {0, 0, 180}},
        {{0, 0, 270}, {0, 0, 270}},       {{30, 0, 0}, {30, 0, 0}},           {{270, 0, 0}, {270, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},       {{-30, -45, -60}, {330, 315, 300}}, {{0, 450, 0}, {0, 90, 0}},
        {{20, 40, 60}, {20, 40, 60}},     {{80, 200, 300}, {80, 200, 300}},   {{88, 10, 20}, {88, 10, 20}},
        {{-89.5f, 0, 0}, {270.5f, 0, 0}}, {{0, -0.00001f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.in.x) + ", " + std::to_string(c.in.y) + ", " +
                     std::to_string(c.in.z) + ")");
        auto* go = GameObject::Create("E");
        go->transform().SetEulerAngles(c.in);
        glm::vec3 e = go->transform().eulerAngles();
        ExpectNear(e, c.out, 2e-3f);
        for (int i = 0; i < 3; ++i) {
            // The tolerance above would accept -0.001 for 0; this range is exact, with 360 itself
            // left out.
            EXPECT_GE(e[i], 0.f);
            EXPECT_LT(e[i], 360.f);
        }
        ExpectSameRotation(EulerToQuat(e), EulerToQuat(c.in));
        Objects::DestroyImmediate(go);
    }
}

// Where x is straight up or down, y and z turn about the same axis; the angles may differ from
// the input but the rotation must not.
TEST_F(TransformTest, EulerAnglesNearTheLockKeepTheRotation) {
    const glm::vec3 cases[] = {{90, 30, 20}, {270, 30, 20}, {89.5f, 10, 40}, {-89.9f, 70, 15}, {90, 0, 0}};
    for (glm::vec3 in : cases) {
        SCOPED_TRACE("(" + std::to_string(in.x) + ", " + std::to_string(in.y) + ", " + std::to_string(in.z) +
                     ")");
        glm::quat back = EulerToQuat(QuatToEuler(EulerToQuat(in)));
        // Three turned axes fix a rotation fully, and 1e-4 on a unit vector is about 0.006
        // degrees, far stricter than ExpectSameRotation with the same number.
        for (glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
            ExpectNear(back * axis, EulerToQuat(in) * axis, 1e-4f);
    }
}

// Each triple leaves one angle at zero and turns an axis whose end tells the orders apart. If y
// came before x in the first, +z would go to +x and stay there; if y came before z in the second,
// +x would end on -z.
TEST_F(TransformTest, EulerAnglesApplyZThenXThenY) {
    glm::quat q = EulerToQuat({90, 90, 0});
    // x first turns forward (+z) to -y; the turn about y leaves -y alone.
    ExpectNear(q * glm::vec3(0, 0, 1), {0, -1, 0});
    // +x goes nowhere under x, then y turns it to -z.
    ExpectNear(q * glm::vec3(1, 0, 0), {0, 0, -1});
    glm::quat r = EulerToQuat({0, 90, 90});
    // z turns +x to +y, which y leaves alone.
    ExpectNear(r * glm::vec3(1, 0, 0), {0, 1, 0});
}

TEST_F(TransformTest, LookRotationPointsForwardWithUpAsNearAsItCan) {
    // Not all of these are unit vectors: (3,4,-5) and (0,-2,0) need normalising. The two vertical
    // ones are parallel to world up, which then can't settle the turn about forward.
    const glm::vec3 directions[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {3, 4, -5}, {0, 1, 0}, {0, -2, 0}};
    for (glm::vec3 d : directions) {
        SCOPED_TRACE("(" + std::to_string(d.x) + ", " + std::to_string(d.y) + ", " + std::to_string(d.z) +
                     ")");
        glm::quat q = LookRotation(d);
        EXPECT_NEAR(glm::length(q), 1.f, 1e-5f);
        ExpectNear(q * glm::vec3(0, 0, 1), glm::normalize(d));
        glm::vec3 up = q * glm::vec3(0, 1, 0);
        EXPECT_NEAR(glm::dot(up, glm::normalize(d)), 0.f, 1e-4f);
        // Unless forward is vertical, up leans towards world up and right stays level.
        if (std::abs(glm::normalize(d).y) < 0.99f) {
            EXPECT_GT(up.y, 0.f);
            EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.f, 1e-4f);
        }
    }
    // A zero vector has no direction and can't be normalised, so the answer is no rotation. glm's
    // constructor takes w first.
    ExpectSameRotation(LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
}

TEST_F(TransformTest, LookAtTurnsAChildTowardsAWorldPoint) {
    auto* parent = TurnedParent();
    auto* eye = GameObject::Create("Eye");
    eye->transform().SetParent(&parent->transform(), false);
    eye->transform().SetLocalPosition({0, 0, 1});
    // The eye's local (0,0,1) becomes (2,0,0) under the parent, so it stands at (3,2,3) and has to
    // face along (-7,0,5).
    glm::vec3 target{-4, 2, 8};
    eye->transform().LookAt(target);
    ExpectNear(eye->transform().forward(), glm::normalize(target - eye->transform().position()));
    glm::quat before = eye->transform().rotation();
    // Looking at its own position leaves no direction. The old rotation stays, unlike LookRotation
    // with a zero vector, which gives the identity.
    eye->transform().LookAt(eye->transform().position());
    ExpectSameRotation(eye->transform().rotation(), before);
}

TEST_F(TransformTest, NlerpIsNormalisedAndTakesTheShortWay) {
    glm::quat a = AboutY(0);
    // 270 degrees one way is 90 the other; the halfway point is 45 degrees back.
    glm::quat b = AboutY(270);
    // 270 degrees has w = cos 135 = -0.71, so this precondition puts b on the far side of a.
    // Blending without flipping a sign would give 135 degrees instead of -45.
    ASSERT_LT(glm::dot(a, b), 0.f);
    glm::quat mid = Nlerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(mid), 1.f, 1e-6f);
    ExpectSameRotation(mid, AboutY(-45));
    ExpectSameRotation(Nlerp(a, b, 0.f), a);
    ExpectSameRotation(Nlerp(a, b, 1.f), b);
    // These two lie 160 degrees apart, where a plain weighted sum is clearly too short: about 0.80
    // at t = 0.33.
    for (float t : {0.1f, 0.33f, 0.9f})
        EXPECT_NEAR(glm::length(Nlerp(AboutY(10), AboutY(170), t)), 1.f, 1e-6f);
}

struct Tagged : Component {
    std::string id;
};

// Counts the calls that tell a component its object, or one above it, got another parent.
struct ParentWatcher : Component {
    int changes = 0;
    void OnTransformParentChanged() override { ++changes; }
};

// Root
//   A (Tagged a)
//     A1 (Tagged a1)
//     A2 (inactive, Tagged a2)
//       A2x (Tagged a2x)
//   B (Tagged b)
struct Tree {
    GameObject *root, *a, *a1, *a2, *a2x, *b;
};

// Parents are made before their children, and siblings keep the order of these calls, which the
// expected lists below depend on.
Tree MakeTree() {
    Tree t{};
    auto make = [](const char* name, GameObject* parent) {
        auto* go = GameObject::Create(name);
        if (parent) go->transform().SetParent(&parent->transform(), false);
        go->AddComponent<Tagged>()->id = name;
        return go;
    };
    t.root = make("Root", nullptr);
    t.a = make("A", t.root);
    t.a1 = make("A1", t.a);
    t.a2 = make("A2", t.a);
    t.a2x = make("A2x", t.a2);
    t.b = make("B", t.root);
    // Only A2 itself is switched off; A2x keeps its own flag and is inactive through its parent.
    t.a2->SetActive(false);
    return t;
}

std::vector<std::string> Ids(const std::vector<Tagged*>& list) {
    std::vector<std::string> out;
    for (auto* t : list)
        out.push_back(t->id);
    return out;
}

TEST_F(TransformTest, ChildrenComeDepthFirstInOrder) {
    Tree t = MakeTree();
    std::vector<std::string> names;
    for (GameObject* g : t.root->Subtree())
        names.push_back(g->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "A", "A1", "A2", "A2x", "B"}));
    EXPECT_EQ(Ids(t.root->GetComponentsInChildren<Tagged>(true)),
              (std::vector<std::string>{"Root", "A", "A1", "A2", "A2x", "B"}));
    EXPECT_EQ(Ids(t.root->GetComponentsInChildren<Tagged>()),
              (std::vector<std::string>{"Root", "A", "A1", "B"}));
    EXPECT_EQ(t.a2->GetComponentInChildren<Tagged>(), nullptr);
    EXPECT_EQ(t.a2->GetComponentInChildren<Tagged>(true)->id, "A2");
    // The search upwards starts at the object itself and finds the tag although A2x is inactive in
    // the hierarchy.
    EXPECT_EQ(t.a2x->GetComponentInParent<Tagged>()->id, "A2x");

    t.b->transform().SetSiblingIndex(0);
    EXPECT_EQ(Ids(t.root->GetComponentsInChildren<Tagged>()),
              (std::vector<std::string>{"Root", "B", "A", "A1"}));
}

TEST_F(TransformTest, FindFollowsAPathOfNames) {
    Tree t = MakeTree();
    struct Case {
        const char* path;
        GameObject* expected;
    };
    // Each part names a direct child of the one before, so "A2" isn't found from the root though
    // it exists deeper down. Inactive objects are found, as A2x shows.
    const Case cases[] = {
        {"A", t.a},          {"A/A2/A2x", t.a2x}, {"B", t.b},    {"A2", nullptr},
        {"A/Nope", nullptr}, {"A/A1/", nullptr},  {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Transform* found = t.root->transform().Find(c.path);
        EXPECT_EQ(found ? &found->gameObject() : nullptr, c.expected);
    }
}

TEST_F(TransformTest, ParentChangeIsToldToTheMovedSubtreeOnly) {
    Tree t = MakeTree();
    auto* onA = t.a->AddComponent<ParentWatcher>();
    auto* onA1 = t.a1->AddComponent<ParentWatcher>();
    auto* onB = t.b->AddComponent<ParentWatcher>();
    // A1 is told although its own parent is the same as before; B only gains a child and hears
    // nothing.
    t.a->transform().SetParent(&t.b->transform());
    EXPECT_EQ(onA->changes, 1);
    EXPECT_EQ(onA1->changes, 1);
    EXPECT_EQ(onB->changes, 0);
    t.a->transform().SetParent(&t.b->transform());
    EXPECT_EQ(onA->changes, 1) << "the same parent again is no change";
    t.a->transform().SetParent(nullptr);
    EXPECT_EQ(onA->changes, 2);
}

// Pools move objects between parents for every coin laid or caught: once the lists have their
// room, a move allocates nothing, and it still reaches every object below, switched off or not.
TEST_F(TransformTest, ReparentingAllocatesNothingOnceWarm) {
    Tree t = MakeTree();
    auto* onA = t.a->AddComponent<ParentWatcher>();
    auto* onA2x = t.a2x->AddComponent<ParentWatcher>();
    // Two rounds of two moves let the lists grow to their size. They count towards the totals: 4
    // here and 20 in the measured loop make 24.
    for (int i = 0; i < 2; ++i) {
        t.a->transform().SetParent(&t.b->transform());
        t.a->transform().SetParent(nullptr);
    }
    long made = 0;
    {
        // The count is read while the counter lives and checked after, so what the assertions
        // allocate stays out of it.
        AllocationCount count;
        for (int i = 0; i < 10; ++i) {
            t.a->transform().SetParent(&t.b->transform());
            t.a->transform().SetParent(&t.root->transform());
        }
        made = count.allocations();
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(onA->changes, 24);
    EXPECT_EQ(onA2x->changes, 24) << "an inactive object below is told too";
}

TEST_F(TransformTest, MovingUnderAnInactiveParentDeactivatesInHierarchy) {
    Tree t = MakeTree();
    // B goes off with the inactive A2 while its own flag stays on, so moving it back switches it
    // on again without a SetActive call.
    t.b->transform().SetParent(&t.a2->transform());
    EXPECT_TRUE(t.b->activeSelf());
    EXPECT_FALSE(t.b->activeInHierarchy());
    EXPECT_FALSE(t.b->GetComponent<Tagged>()->isActiveAndEnabled());
    t.b->transform().SetParent(&t.root->transform());
    EXPECT_TRUE(t.b->activeInHierarchy());
    EXPECT_TRUE(t.b->GetComponent<Tagged>()->isActiveAndEnabled());
}

} // namespace

TEST_F(TransformTest, AParentWithRoomMadeTakesChildrenWithoutAllocating) {
    constexpr size_t kChildren = 32;
    auto* lane = GameObject::Create("Lane");
    auto* magnet = GameObject::Create("Magnet");
    std::vector<GameObject*> coins;
    // Attaching the coins here already grows the lane's child list to 32, so the way back needs no
    // reserve; only the magnet, still empty, gets one below.
    for (size_t i = 0; i < kChildren; ++i) {
        coins.push_back(GameObject::Create("Coin" + std::to_string(i)));
        coins.back()->transform().SetParent(&lane->transform(), true);
    }
    magnet->transform().ReserveChildren(kChildren);
    long allocations = 0;
    {
        AllocationCount count;
        for (GameObject* coin : coins)
            coin->transform().SetParent(&magnet->transform(), true);
        for (GameObject* coin : coins)
            coin->transform().SetParent(&lane->transform(), true);
        for (GameObject* coin : coins)
            coin->transform().SetParent(&magnet->transform(), true);
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    ASSERT_EQ(magnet->transform().childCount(), int(kChildren));
    EXPECT_EQ(lane->transform().childCount(), 0);
    for (size_t i = 0; i < kChildren; ++i)
        EXPECT_EQ(magnet->transform().GetChild(int(i)), &coins[i]->transform());
    // The children are the magnet's to own: it takes them with it.
    Objects::DestroyImmediate(magnet);
    EXPECT_EQ(Objects::Find("Coin0"), nullptr);
}
