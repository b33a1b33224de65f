/*
 * Checks the small helpers for lists, layer masks, integer vectors, components and rigidbodies.
 * The random ones run on a generator seeded in the test, so tallies and comparisons come out the
 * same in each run; the plain ones go through tables of inputs and expected results. Only the
 * component tests need a runtime and a scene, in which they build small object trees and compare
 * the names found, in order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/util/ComponentExtension.h"
#include "game/util/LayerMaskExtension.h"
#include "game/util/ListExtension.h"
#include "game/util/OrvoVector2Int.h"
#include "game/util/RigidbodyExtension.h"
#include "tests/engine/TestRuntime.h"

using Orvo::Extensions::ComponentExtension;
using Orvo::Extensions::LayerMaskExtension;
using Orvo::Extensions::ListExtension;
using Orvo::Utility::OrvoVector2Int;

namespace {

TEST(ExtensionShuffle, EmptyAndSingleListsStayAsTheyAreAndDrawNothing) {
    Engine::Random::InitState(9);
    std::vector<int> empty;
    std::vector<int> single{42};
    // The draw count must not move: shuffling a list with nothing to reorder leaves the random
    // sequence unchanged for whoever draws next.
    uint64_t before = Engine::Random::Draws();
    // Comparing addresses shows that Shuffle works in place and returns the list it was given.
    EXPECT_EQ(&ListExtension::Shuffle(empty), &empty);
    EXPECT_EQ(&ListExtension::Shuffle(single), &single);
    EXPECT_EQ(Engine::Random::Draws(), before);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(single, std::vector<int>{42});
}

TEST(ExtensionShuffle, TwoEntriesKeepOrSwapWithAboutEqualChance) {
    Engine::Random::InitState(31);
    const int draws = 4000;
    int swapped = 0;
    for (int i = 0; i < draws; ++i) {
        // Rebuilt in each round, so a result of {1, 0} means that this one shuffle swapped the
        // entries.
        std::vector<int> pair{0, 1};
        ListExtension::Shuffle(pair);
        if (pair == std::vector<int>{1, 0})
            ++swapped;
        else
            ASSERT_EQ(pair, (std::vector<int>{0, 1}));
    }
    // Fair coin over 4000 throws: a standard deviation is about 32.
    EXPECT_NEAR(swapped, draws / 2, 200);
}

TEST(ExtensionShuffle, EveryOrderOfThreeEntriesComesUpAboutEquallyOften) {
    // An entry may stay where it is: a shuffle that always moves entries never gives the
    // original order, and a biased draw favours some orders.
    Engine::Random::InitState(77);
    const int draws = 6000;
    std::map<std::vector<char>, int> seen;
    for (int i = 0; i < draws; ++i) {
        std::vector<char> list{'a', 'b', 'c'};
        // The returned list, already shuffled, is the map key, so each distinct order gets its own
        // tally.
        ++seen[ListExtension::Shuffle(list)];
    }
    ASSERT_EQ(seen.size(), 6u);
    // Each of the 3! = 6 orders is expected 1000 times with a standard deviation of about 29, so
    // the tolerance of 150 is roughly five deviations.
    for (auto& [order, count] : seen)
        EXPECT_NEAR(count, draws / 6, 150) << std::string(order.begin(), order.end());
}

TEST(ExtensionList, RemoveTakesTheFirstOccurrenceAndAlwaysHandsTheValueBack) {
    struct Case {
        const char* name;
        std::vector<int> list;
        int remove;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"present once", {4, 5, 6}, 5, {4, 6}},
        {"present twice", {7, 5, 8, 5}, 5, {7, 8, 5}},
        {"absent", {1, 2}, 9, {1, 2}},
        {"empty", {}, 3, {}},
    };
    for (const Case& c : cases) {
        // The cases are const and the removal changes the list, so it works on a copy.
        std::vector<int> list = c.list;
        // The return value is the argument even when nothing was removed, so a caller cannot tell
        // from it whether the value was in the list.
        EXPECT_EQ(ListExtension::Orvo_Remove(list, c.remove), c.remove) << c.name;
        EXPECT_EQ(list, c.after) << c.name;
    }
    std::vector<std::string> names{"x", "y", "z"};
    ListExtension::Swap(names, 0, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "y", "x"}));
}

TEST(ExtensionLayerMask, LayersWrapAtThirtyTwo) {
    struct Case {
        uint32_t mask;
        int layer;
        bool expected;
    };
    // The layer counts modulo 32: 33 becomes bit 1, which 0b10 has, 32 becomes bit 0, which it
    // lacks, and 63 becomes bit 31.
    const Case cases[] = {
        {0b10u, 1, true},        {0b10u, 33, true},    {0b10u, 0, false},    {0b10u, 32, false},
        {1u, 32, true},          {1u << 31, 31, true}, {1u << 31, 63, true}, {1u << 31, 30, false},
        {0xFFFFFFFFu, 17, true}, {0u, 17, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerMaskExtension::Contains(c.mask, c.layer), c.expected)
            << "mask " << c.mask << " layer " << c.layer;
}

TEST(ExtensionVector2Int, FloatsAreTruncatedTowardZero) {
    struct Case {
        glm::vec2 from;
        int x, y;
    };
    // Chosen to tell truncation from its neighbours: -2.9 gives -2 where floor gives -3, -0.5
    // gives 0 where floor gives -1, and 0.99 gives 0 where rounding gives 1.
    const Case cases[] = {{{2.9f, -2.9f}, 2, -2}, {{-0.5f, 0.99f}, 0, 0}, {{-3.f, 7.f}, -3, 7}};
    for (const Case& c : cases) {
        OrvoVector2Int made(c.from);
        EXPECT_EQ(made, OrvoVector2Int(c.x, c.y)) << c.from.x << ", " << c.from.y;
        // Starts from values that no case expects, so a component that SetFromVector2 left
        // untouched would show.
        OrvoVector2Int set(100, 100);
        set.SetFromVector2(c.from);
        EXPECT_EQ(set, made);
    }
    OrvoVector2Int sum(2, -3);
    sum.Add(OrvoVector2Int(5, 1));
    EXPECT_EQ(sum, OrvoVector2Int(7, -2));
    EXPECT_EQ(sum.GetVector2(), glm::vec2(7, -2));
}

struct Marker : Engine::Component {};
// Gives an object something to start the search from without carrying the Marker that is searched
// for.
struct Plain : Engine::Component {};

class ExtensionComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        Engine::SceneManager::CreateScene("Test");
    }
    // Adds the new object under the parent at once; the tests rely on creation order being the
    // order of siblings in the results.
    Engine::GameObject* Child(const char* name, Engine::GameObject* parent, bool marked = true) {
        auto* go = Engine::GameObject::Create(name);
        go->transform().SetParent(&parent->transform());
        if (marked) go->AddComponent<Marker>();
        return go;
    }
    static std::vector<std::string> Names(const std::vector<Marker*>& found) {
        std::vector<std::string> out;
        for (auto* m : found)
            out.push_back(m->gameObject().name());
        return out;
    }
    std::unique_ptr<Engine::Runtime> rt;
};

TEST_F(ExtensionComponentTest, AnObjectCarryingTheComponentGetsExactlyItsActiveDescendants) {
    auto* root = Engine::GameObject::Create("root");
    auto* own = root->AddComponent<Marker>();
    auto* left = Child("left", root);
    Child("leftLeaf", left);
    // Carries a Marker like its siblings, so only its inactive state can keep it out of the
    // result.
    Child("asleep", root)->SetActive(false);
    Child("right", root);

    auto found = ComponentExtension::GetComponentsInChildrensWithoutParent<Marker>(*own);
    // Depth first: leftLeaf comes before right, its parent's sibling. The Marker on root itself is
    // left out.
    EXPECT_EQ(Names(found), (std::vector<std::string>{"left", "leftLeaf", "right"}));
}

TEST_F(ExtensionComponentTest, AnObjectWithoutTheComponentDropsTheFirstDescendantsInstead) {
    auto* root = Engine::GameObject::Create("root");
    auto* anchor = root->AddComponent<Plain>();
    // Has no Marker, so the Markers below root are "first" and "second" in tree order, and only
    // the latter comes back.
    auto* bare = Child("bare", root, false);
    Child("first", bare);
    Child("second", root);

    auto found = ComponentExtension::GetComponentsInChildrensWithoutParent<Marker>(*anchor);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"second"}));

    // Nothing at all below: an empty list rather than a failure.
    auto* lonely = Engine::GameObject::Create("lonely")->AddComponent<Plain>();
    EXPECT_TRUE(ComponentExtension::GetComponentsInChildrensWithoutParent<Marker>(*lonely).empty());
}

} // namespace

namespace {
// Takes the place of a rigidbody: RandomDash only needs something it can call AddForce on. It
// keeps every force, so a test can check their number as well as their values.
struct ForceProbe {
    std::vector<glm::vec3> forces;
    void AddForce(const glm::vec3& f, Engine::ForceMode mode) {
        EXPECT_EQ(mode, Engine::ForceMode::Force);
        forces.push_back(f);
    }
};
} // namespace

TEST(RigidbodyExtension, RandomValuesKeepTheirMagnitudeWithEitherSign) {
    Engine::Random::InitState(11);
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 400; ++i) {
        float v = Orvo::Extensions::RigidbodyExtension::GetRandomValue(2, 5);
        // The arguments bound the magnitude, not the value: for 2 and 5 the result lies in 2 to 5
        // or in -5 to -2, and nothing between -2 and 2 may appear.
        EXPECT_TRUE((v >= 2 && v <= 5) || (v >= -5 && v <= -2)) << v;
        (v < 0 ? sawNegative : sawPositive) = true;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(RigidbodyExtension, RandomDashPushesOnceWithThreeDrawsInAxisOrder) {
    Engine::Random::InitState(5);
    // Three separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    float x = Orvo::Extensions::RigidbodyExtension::GetRandomValue(1, 3);
    float y = Orvo::Extensions::RigidbodyExtension::GetRandomValue(1, 3);
    float z = Orvo::Extensions::RigidbodyExtension::GetRandomValue(1, 3);
    // The same seed replays the same sequence, so RandomDash must draw exactly these values, x
    // first, then y and z, for the exact comparison to hold.
    Engine::Random::InitState(5);
    ForceProbe body;
    Orvo::Extensions::RigidbodyExtension::RandomDash(body, 1, 3);
    ASSERT_EQ(body.forces.size(), 1u);
    EXPECT_EQ(body.forces[0], glm::vec3(x, y, z));
}
