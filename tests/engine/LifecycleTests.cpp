/*
 * Drives the component lifecycle through a test runtime and checks which hooks ran, in what order,
 * and how much some steps allocate. Fixture tests start from an empty call log, a fresh runtime
 * and a scene named "Test"; they then alternate scene calls with frames. Calls such as
 * AddComponent and SetActive run some hooks before returning, while Start, Update and deferred
 * destruction wait for a frame, so assertions sit on both sides of the frame call. The quit test
 * builds its own runtime because it needs to look at the results after that runtime has gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneLoop.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {
// Shared by all recorders and not tied to a runtime, so it survives from test to test until SetUp
// clears it.
std::vector<std::string> calls;

// Appends tag and hook name to the shared log, so comparing the whole vector checks order, missing
// calls and repeated calls at once.
struct Recorder : Component {
    std::string tag = "r";
    void Awake() override { calls.push_back(tag + ".Awake"); }
    void OnEnable() override { calls.push_back(tag + ".OnEnable"); }
    void Start() override { calls.push_back(tag + ".Start"); }
    void Update() override { calls.push_back(tag + ".Update"); }
    void OnDisable() override { calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(tag + ".OnDestroy"); }
};

// Overrides no hook, so the allocation and hook-list tests measure the engine's own bookkeeping
// and not work done by a component.
struct Quiet : Component {};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        rt = MakeTestRuntime();
        // The runtime has to exist first; the scene then takes the objects that a test creates.
        SceneManager::CreateScene("Test");
    }
    std::unique_ptr<Runtime> rt;
};
} // namespace

TEST_F(LifecycleTest, HooksRunInOrderAcrossFrames) {
    auto* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    // Both hooks ran inside AddComponent, with no frame in between. Start is held back until the
    // first frame, where it comes just before Update.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    rt->Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
    calls.clear();
    Objects::Destroy(go);
    EXPECT_TRUE(go->IsAlive()) << "Destroy waits for the end of the frame";
    rt->Frame();
    // The doomed object still gets this frame's Update, because the destruction is carried out
    // after it. OnDisable comes before OnDestroy.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Update", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheSubtreeAndRefsEmptyOnDestroy) {
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C");
    child->transform().SetParent(&parent->transform());
    auto* rec = child->AddComponent<Recorder>();
    // Taken while the component is alive, so the later check shows the reference turning empty by
    // itself; the raw pointer rec could not tell.
    Ref<Recorder> ref(rec);
    calls.clear();
    parent->SetActive(false);
    // The child's own flag is untouched by its parent. Only the combined state changes, and that
    // is what triggers OnDisable.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable"}));
    rt->Frame();
    EXPECT_EQ(calls.size(), 1u) << "no Update while inactive";
    parent->SetActive(true);
    EXPECT_EQ(calls.back(), "r.OnEnable");
    Objects::DestroyImmediate(parent);
    // No frame is run here: DestroyImmediate has finished, and emptied the reference, by the time
    // it returns.
    EXPECT_FALSE(ref);
    EXPECT_EQ(calls.back(), "r.OnDestroy");
}

TEST_F(LifecycleTest, AnInactiveObjectWakesOnlyWhenActivated) {
    auto* go = GameObject::Create("A");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentsWithoutPerFrameHooksLeaveTheLists) {
    for (int i = 0; i < 10; ++i)
        GameObject::Create("Q")->AddComponent<Quiet>();
    rt->RunFrames(3);
    EXPECT_EQ(rt->Loop().HookCount(HookSlot::Update), 0u);
    EXPECT_EQ(rt->Loop().HookCount(HookSlot::FixedUpdate), 0u);
    EXPECT_EQ(rt->Loop().HookCount(HookSlot::LateUpdate), 0u);
}

TEST_F(LifecycleTest, ObjectsSwitchedOnAfterALevelsStartsQueueTheirStartsWithoutAllocating) {
    // A level's objects start in one batch; pooled copies switched on mid-round queue theirs after.
    for (int i = 0; i < 64; ++i)
        GameObject::Create("Level")->AddComponent<Quiet>();
    std::vector<GameObject*> pooled;
    for (int i = 0; i < 32; ++i) {
        auto* go = GameObject::Create("Pooled");
        go->SetActive(false);
        go->AddComponent<Quiet>();
        pooled.push_back(go);
    }
    rt->RunFrames(2);
    long allocations = 0;
    {
        // The inner braces end the counter before the expectation is evaluated, so only the 32
        // activations lie within its lifetime.
        AllocationCount count;
        for (GameObject* go : pooled)
            go->SetActive(true);
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(LifecycleTest, AnUnloadQueuedDuringPlayAllocatesNothingOnceTheListsHaveGrown) {
    // A level's loader scene takes itself away during play; this one holds a small tree.
    const std::string name = "A loader scene of some length";
    // Overwritten in each round, so only the third round's figure is tested. The first two rounds
    // let the lists grow to the size this scene needs.
    long allocations = -1;
    for (int round = 0; round < 3; ++round) {
        Scene* scene = SceneManager::CreateScene(name);
        SceneManager::SetActiveScene(scene);
        for (int i = 0; i < 3; ++i) {
            auto* root = GameObject::Create("Root");
            root->AddComponent<Quiet>();
            GameObject::Create("Child")->transform().SetParent(&root->transform());
        }
        rt->RunFrames(2);
        AllocationCount count;
        // The unload is only queued here and is carried out by the following frame. The count
        // therefore covers both calls and is read before the expectations run.
        auto op = SceneManager::UnloadSceneAsync(name);
        rt->Frame();
        allocations = count.allocations();
        EXPECT_TRUE(op->isDone());
        EXPECT_EQ(SceneManager::GetSceneByName(name), nullptr);
    }
    EXPECT_EQ(allocations, 0);
}

namespace {
struct QuitListener : Component {
    // Static because the totals are read after the components have been destroyed; the test must
    // reset them itself, as they outlive a run.
    static inline int quits = 0;
    static inline int destroysBeforeQuit = 0;
    void OnApplicationQuit() override { ++quits; }
    void OnDestroy() override {
        // Counts a destruction only while no quit has been heard at all, so a single early
        // teardown is enough to make the total nonzero.
        if (quits == 0) ++destroysBeforeQuit;
    }
};
} // namespace

TEST(LifecycleQuit, EveryComponentHearsTheQuitBeforeTheScenesAreTornDown) {
    QuitListener::quits = 0;
    QuitListener::destroysBeforeQuit = 0;
    {
        auto rt = MakeTestRuntime();
        SceneManager::CreateScene("Test");
        GameObject::Create("A")->AddComponent<QuitListener>();
        auto* hidden = GameObject::Create("B");
        hidden->AddComponent<QuitListener>();
        // Switched off after it was added, so the expected total of 2 includes a component whose
        // object is inactive at the quit.
        hidden->SetActive(false);
        // The runtime is destroyed at the brace below, which sends the quit and then tears the
        // scenes down. Both totals must be read after that brace.
        rt->Frame();
    }
    EXPECT_EQ(QuitListener::quits, 2);
    EXPECT_EQ(QuitListener::destroysBeforeQuit, 0);
}
