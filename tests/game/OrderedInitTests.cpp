/*
 * Checks that OrvoMonoBehaviour::Initialize finds the components in the loaded scenes and calls
 * OnSceneLoadComplete on them from the lowest priorityLevel to the highest. The fixture builds a
 * runtime and a scene, and each LevelSetUp writes its object's name into a shared vector, so the
 * order of the calls can be compared as a list of names. Priorities must be set before Initialize
 * runs. The last test calls the comparer directly, without a fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/core/OrvoMonoBehaviour.h"
#include "game/core/OrvoMonoComparetor.h"
#include "tests/engine/TestRuntime.h"

using Orvo::Managers::Game::OrvoMonoBehaviour;

namespace {

// Points at the running fixture's vector, since AddComponent creates the components without
// arguments to pass it in. It is null between tests and is not checked before use, so set-ups may
// only run between SetUp and TearDown.
std::vector<std::string>* g_order = nullptr;

struct LevelSetUp : OrvoMonoBehaviour {
    void OnSceneLoadComplete() override {
        g_order->push_back(gameObject().name());
        // Runs after the name is recorded, so a hook that destroys other objects cannot lose this
        // entry. An empty std::function must not be called, hence the test.
        if (then) then();
    }
    std::function<void()> then;
};

class OrderedInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        Engine::SceneManager::CreateScene("Test");
        g_order = &order;
    }
    void TearDown() override {
        // The log switch is static and would otherwise stay on for the next test, one of which
        // expects it to be off by default.
        OrvoMonoBehaviour::setLog(false);
        g_order = nullptr;
    }
    LevelSetUp* Make(const std::string& name, int priority, Engine::Scene* scene = nullptr) {
        auto* go = scene ? Engine::GameObject::Create(name, *scene) : Engine::GameObject::Create(name);
        auto* s = go->AddComponent<LevelSetUp>();
        s->priorityLevel = priority;
        return s;
    }
    std::unique_ptr<Engine::Runtime> rt;
    std::vector<std::string> order;
};

TEST_F(OrderedInitTest, ComponentsRunInAscendingPriorityInactiveOnesIncluded) {
    Make("five", 5);
    auto* minusOne = Make("minusOne", -1);
    auto* two = Make("two", 2);
    two->gameObject().SetActive(false);
    // A component under an inactive parent counts too.
    auto* parent = Engine::GameObject::Create("parent");
    auto* child = Make("child", 3);
    child->transform().SetParent(&parent->transform());
    parent->SetActive(false);

    OrvoMonoBehaviour::Initialize();
    EXPECT_EQ(order, (std::vector<std::string>{"minusOne", "two", "child", "five"}));
    ASSERT_EQ(OrvoMonoBehaviour::LastInitialized().size(), 4u);
    EXPECT_EQ(OrvoMonoBehaviour::LastInitialized().front(), minusOne);
}

TEST_F(OrderedInitTest, EqualPrioritiesAllRunAndEveryLoadedSceneIsSearchedEachTime) {
    // The manager scene stays loaded: what lives there is set up again at every level load.
    Engine::Scene* kept = Engine::SceneManager::CreateScene("Kept");
    Make("keptOne", 1, kept);
    Make("levelOne", 1);
    Make("levelZero", 0);

    OrvoMonoBehaviour::Initialize();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "levelZero");
    // Equal priorities have no promised order between them, so both outcomes pass; only levelZero
    // has a fixed place.
    EXPECT_TRUE((order[1] == "keptOne" && order[2] == "levelOne") ||
                (order[1] == "levelOne" && order[2] == "keptOne"));

    order.clear();
    OrvoMonoBehaviour::Initialize();
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(OrderedInitTest, AComponentDestroyedByAnEarlierSetUpIsSkipped) {
    auto* first = Make("first", 0);
    auto* doomed = Make("doomed", 1);
    Make("last", 2);
    // Destroys the object at once, while Initialize is still working through its components, so
    // doomed is gone before its turn at priority 1.
    first->then = [&] { Engine::Objects::DestroyImmediate(&doomed->gameObject()); };

    OrvoMonoBehaviour::Initialize();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "last"}));
}

TEST_F(OrderedInitTest, WithLoggingOnEachComponentLogsOneLineWithItsPriority) {
    Make("Trawler", 3);
    OrvoMonoBehaviour::Initialize();
    EXPECT_FALSE(Engine::Log::Contains("Initializing :... ")) << "logging is off by default";

    OrvoMonoBehaviour::setLog(true);
    OrvoMonoBehaviour::Initialize();
    std::vector<std::string> lines;
    for (auto& line : Engine::Log::Lines())
        if (line.text.find("Initializing") != std::string::npos) lines.push_back(line.text);
    // Initialize ran twice, but only the second run had logging on, so one component gives one
    // line.
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(line.rfind("Initializing :... ", 0), 0u) << line;
    EXPECT_NE(line.find("Trawler"), std::string::npos) << line;
    const std::string tail = "-Priority:3";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST_F(OrderedInitTest, NoComponentsMeansNothingRunsAndNothingIsLogged) {
    OrvoMonoBehaviour::setLog(true);
    OrvoMonoBehaviour::Initialize();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(OrvoMonoBehaviour::LastInitialized().empty());
    EXPECT_FALSE(Engine::Log::Contains("Initializing"));
}

TEST(OrderedInitComparerTest, ComparesByPriorityOnly) {
    struct Case {
        int x, y, expected;
    };
    // The result is the sign and not the difference: 5 against 2 gives 1, not 3.
    const Case cases[] = {{5, 2, 1}, {-1, 2, -1}, {3, 3, 0}, {-7, -7, 0}, {0, -1, 1}};
    LevelSetUp x, y;
    Orvo::Managers::Game::OrvoMonoComparetor comparer;
    for (const Case& c : cases) {
        x.priorityLevel = c.x;
        y.priorityLevel = c.y;
        EXPECT_EQ(comparer.Compare(&x, &y), c.expected) << c.x << " vs " << c.y;
    }
}

} // namespace
