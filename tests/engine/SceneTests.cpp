/*
 * Loads, unloads and searches scenes in a test runtime and checks what their objects go through
 * and when. The fixture scenes carry a component that reports each lifecycle step under its label
 * into shared lists and counters, which is how a test follows objects it did not create itself. A
 * second component lets a test run its own code during Update and LateUpdate, to look at the state
 * in the middle of a frame. Loads requested by LoadScene take effect at the end of a frame, so a
 * test runs a frame before it looks for the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/FieldVisitor.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/timers/Observable.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Shared by the whole process, so that an entry outlives the component that wrote it: the last
// steps of a destroyed object can still be read.
std::vector<std::string> events;
std::map<std::string, int> updates, routineTicks, timerTicks;

// Scene fixtures carry this one: it reports its lifecycle and keeps a routine and a timer running
// from Start, so a test can see them end with the object.
struct Lifecycle : Component {
    std::string label = "?";
    // Lets the scene file supply the label, which is the key to everything this component records.
    void VisitFields(FieldVisitor& v) override { v.Field("label", label); }
    void Awake() override { events.push_back(label + ".Awake"); }
    void OnEnable() override { events.push_back(label + ".OnEnable"); }
    void Start() override {
        events.push_back(label + ".Start");
        StartRoutine(Ticker());
        // The subscription ends with the component. The callback holds its own copy of the label
        // and so does not reach back into the object.
        Observable::EveryUpdate().TakeUntilDestroy(this).Subscribe([l = label](int64_t) { ++timerTicks[l]; });
    }
    void Update() override { ++updates[label]; }
    void OnDisable() override { events.push_back(label + ".OnDisable"); }
    void OnDestroy() override { events.push_back(label + ".OnDestroy"); }
    // Has no end of its own, so its counter stands still only when the scheduler drops it along
    // with the object.
    Routine Ticker() {
        for (;;) {
            co_await NextFrame{};
            ++routineTicks[label];
        }
    }
};

// Runs a test's own code inside the frame loop.
struct Probe : Component {
    // An empty callback is skipped, so a test sets only the ones it needs.
    std::function<void()> onUpdate, onLateUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

std::vector<std::string> Labels(const std::vector<Lifecycle*>& list) {
    std::vector<std::string> out;
    for (auto* c : list)
        out.push_back(c->label);
    return out;
}

bool Has(const std::string& e) { return std::find(events.begin(), events.end(), e) != events.end(); }

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A runtime torn down after the previous test may still have added OnDestroy entries, so
        // the shared records are emptied before each test.
        events.clear();
        updates.clear();
        routineTicks.clear();
        timerTicks.clear();
        TypeRegistry::Component<Lifecycle>("CoreTestLifecycle");
        rt = MakeTestRuntime();
    }
    Probe* MakeProbe(Scene* scene) { return GameObject::Create("Probe", *scene)->AddComponent<Probe>(); }
    std::unique_ptr<Runtime> rt;
};

TEST_F(SceneTest, LoadsByNameBuildPathOrFilePath) {
    const std::string ways[] = {"CoreSceneA", "Scenes/CoreSceneA.scene", "Scenes/CoreSceneA.scene.json",
                                std::string(TIDEWICK_FIXTURE_DIR) + "/Scenes/CoreSceneA.scene.json"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        // The default mode replaces what is loaded. The scene count therefore stays at 1 on each
        // pass, and name and path must come out the same whichever spelling was used.
        SceneManager::LoadScene(way);
        rt->Frame();
        ASSERT_EQ(SceneManager::sceneCount(), 1);
        Scene* s = SceneManager::GetActiveScene();
        EXPECT_EQ(s->name(), "CoreSceneA");
        EXPECT_EQ(s->path(), "Scenes/CoreSceneA.scene");
        EXPECT_TRUE(s->isLoaded());
        EXPECT_EQ(s->rootCount(), 4);
    }
}

TEST_F(SceneTest, LoadSceneIsPresentFromTheNextFrameNotTheSameOne) {
    Scene* first = SceneManager::CreateScene("First");
    auto* probe = MakeProbe(first);
    bool inSameFrame = true, inLateUpdate = true, doneInLateUpdate = true, checked = false;
    std::shared_ptr<AsyncOperation> op;
    probe->onUpdate = [&] {
        SceneManager::LoadScene("CoreSceneB", LoadSceneMode::Additive);
        // Both requests are made during Update. The later checks expect the scenes in the order of
        // these calls, after the scene that was already there.
        op = SceneManager::LoadSceneAsync("CoreSceneA", LoadSceneMode::Additive);
        inSameFrame = SceneManager::GetSceneByName("CoreSceneB") != nullptr;
        probe->onUpdate = nullptr;
    };
    probe->onLateUpdate = [&] {
        if (checked) return;
        checked = true;
        // LateUpdate of the same frame is the latest point at which the scene must still be
        // absent. After the frame it has to be there and the operation done.
        inLateUpdate = SceneManager::GetSceneByName("CoreSceneB") != nullptr;
        doneInLateUpdate = op->isDone();
    };
    rt->Frame();
    EXPECT_FALSE(inSameFrame);
    EXPECT_FALSE(inLateUpdate);
    EXPECT_FALSE(doneInLateUpdate);
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(op->progress(), 1.f);
    ASSERT_EQ(SceneManager::sceneCount(), 3);
    EXPECT_EQ(SceneManager::GetSceneAt(0), first);
    EXPECT_EQ(SceneManager::GetSceneAt(1)->name(), "CoreSceneB");
    EXPECT_EQ(SceneManager::GetSceneAt(2)->name(), "CoreSceneA");
    EXPECT_EQ(SceneManager::GetSceneAt(3), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene(), first) << "additive loads leave the active scene alone";
    EXPECT_TRUE(Has("b2.Awake") && Has("b2.OnEnable"));
    EXPECT_FALSE(Has("b2.Start")) << "Start waits for the first frame the object is in";
    rt->Frame();
    EXPECT_TRUE(Has("b2.Start"));
    // Start and the first Update fall in the same frame, so the count is 1 and not 0.
    EXPECT_EQ(updates["b2"], 1);
}

TEST_F(SceneTest, SingleLoadReplacesEveryScene) {
    SceneManager::LoadScene("CoreSceneA");
    SceneManager::LoadScene("CoreSceneB", LoadSceneMode::Additive);
    rt->Frame();
    ASSERT_EQ(SceneManager::sceneCount(), 2);
    // CoreSceneB is already loaded and has reported Awake once. With the list emptied, the entry
    // found below can only come from the new copy.
    events.clear();
    SceneManager::LoadScene("CoreSceneB");
    rt->Frame();
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "CoreSceneB");
    EXPECT_TRUE(Has("a1.OnDestroy") && Has("b2.OnDestroy"));
    EXPECT_TRUE(Has("b2.Awake")) << "a scene loaded again is a fresh copy";
}

TEST_F(SceneTest, UnloadSceneEndsItsObjectsRoutinesAndTimersAtOnce) {
    SceneManager::LoadScene("CoreSceneA");
    SceneManager::LoadScene("CoreSceneB", LoadSceneMode::Additive);
    // The first frame ends with the scenes loaded, the second runs Start, which begins the
    // routine, and the third resumes it for the first time.
    rt->RunFrames(3);
    ASSERT_GT(routineTicks["a1"], 0);
    ASSERT_GT(timerTicks["a1"], 0);
    Ref<GameObject> a1(Objects::Find("A1"));
    events.clear();
    // Taken right before the unload. Equal values three frames later show that neither the routine
    // nor the timer ran again.
    int ticks = routineTicks["a1"], timers = timerTicks["a1"];

    ASSERT_TRUE(SceneManager::UnloadScene("CoreSceneA"));
    EXPECT_EQ(events, (std::vector<std::string>{"shared.OnDisable", "shared.OnDestroy", "a2c.OnDisable",
                                                "a2c.OnDestroy", "a1.OnDisable", "a1.OnDestroy",
                                                "a0-disabled.OnDestroy"}))
        << "roots go last to first, each disabled then destroyed; a disabled component was awake all the same";
    EXPECT_FALSE(a1);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "CoreSceneB");

    rt->RunFrames(3);
    EXPECT_EQ(routineTicks["a1"], ticks);
    EXPECT_EQ(timerTicks["a1"], timers);
    // Both labels began in the same frame and so had equal counts at the unload. A greater value
    // means b2 has ticked since.
    EXPECT_GT(routineTicks["b2"], ticks) << "the other scene goes on";
    // Only B2's routine and timer are left.
    EXPECT_EQ(rt->Routines().RunningCount(), 1u);
    EXPECT_EQ(rt->Timers().ActiveCount(), 1u);
    EXPECT_FALSE(SceneManager::UnloadScene("CoreSceneA")) << "unloading twice finds nothing";
}

TEST_F(SceneTest, UnloadSceneAsyncFinishesAtTheEndOfTheFrame) {
    SceneManager::LoadScene("CoreSceneA");
    SceneManager::LoadScene("CoreSceneB", LoadSceneMode::Additive);
    rt->Frame();
    auto op = SceneManager::UnloadSceneAsync("Scenes/CoreSceneB.scene");
    EXPECT_FALSE(op->isDone());
    // Asking for the unload changes nothing yet: the scene and its objects last until the end of
    // the next frame.
    EXPECT_NE(SceneManager::GetSceneByName("CoreSceneB"), nullptr);
    EXPECT_FALSE(Has("b2.OnDestroy"));
    rt->Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(SceneManager::GetSceneByName("CoreSceneB"), nullptr);
    EXPECT_TRUE(Has("b2.OnDestroy"));

    // There is nothing to wait for, so the operation comes back finished and failed without a
    // frame being run.
    auto missing = SceneManager::UnloadSceneAsync("CoreSceneB");
    EXPECT_TRUE(missing->isDone());
    EXPECT_TRUE(missing->failed());
}

TEST_F(SceneTest, ActiveSceneReceivesNewObjectsAndPassesOnWhenUnloaded) {
    SceneManager::LoadScene("CoreSceneA");
    SceneManager::LoadScene("CoreSceneB", LoadSceneMode::Additive);
    rt->Frame();
    Scene* a = SceneManager::GetSceneByPath("Scenes/CoreSceneA.scene");
    Scene* b = SceneManager::GetSceneByName("CoreSceneB");
    ASSERT_TRUE(a && b);
    // The scene loaded first stays active. The additive load after it does not take over.
    EXPECT_EQ(SceneManager::GetActiveScene(), a);
    EXPECT_TRUE(SceneManager::SetActiveScene(b));
    EXPECT_EQ(GameObject::Create("Fresh")->scene(), b);
    EXPECT_FALSE(SceneManager::SetActiveScene(nullptr));
    // Unloads the active scene, so the role has to pass to the one that is left.
    SceneManager::UnloadScene(b);
    EXPECT_EQ(SceneManager::GetActiveScene(), a);
}

TEST_F(SceneTest, AnObjectMovedToAnotherSceneOutlivesItsOldScene) {
    SceneManager::LoadScene("CoreSceneA");
    SceneManager::LoadScene("CoreSceneB", LoadSceneMode::Additive);
    rt->Frame();
    GameObject* shared = Objects::Find("Shared");
    Scene* b = SceneManager::GetSceneByName("CoreSceneB");
    ASSERT_TRUE(shared);
    SceneManager::MoveGameObjectToScene(shared, b);
    EXPECT_EQ(shared->scene(), b);
    // The scene's own two roots and the one that has just moved in.
    EXPECT_EQ(b->rootCount(), 3);
    Ref<GameObject> ref(shared);
    SceneManager::UnloadScene("CoreSceneA");
    ASSERT_TRUE(ref);
    EXPECT_FALSE(Has("shared.OnDestroy"));
    int before = updates["shared"];
    rt->Frame();
    // Exactly one more Update: the move neither dropped the object from the frame loop nor entered
    // it twice.
    EXPECT_EQ(updates["shared"], before + 1);
}

TEST_F(SceneTest, ASceneNotInTheBuildFailsCleanly) {
    SceneManager::LoadScene("CoreSceneA");
    rt->Frame();
    Log::Clear();
    SceneManager::LoadScene("CoreNoSuchScene");
    auto op = SceneManager::LoadSceneAsync("Scenes/CoreNoSuchScene.scene");
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    // One message for each of the two requests. Both fail when they are made, before any frame
    // runs.
    EXPECT_EQ(Log::Count("CoreNoSuchScene"), 2);
    rt->Frame();
    // A single load would normally replace the current scene. Since this one failed, the old scene
    // has to be left standing.
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "CoreSceneA");
    EXPECT_TRUE(rt->Scenes().ResolveBuildPath("CoreNoSuchScene").empty());
    EXPECT_EQ(rt->Scenes().ResolveBuildPath("CoreSceneB"), "Scenes/CoreSceneB.scene");
    // The immediate form has no operation to mark as failed and throws instead.
    EXPECT_THROW(rt->Scenes().LoadNow("CoreNoSuchScene", LoadSceneMode::Single), FileError);
}

// --- Objects ---

TEST_F(SceneTest, ActiveSelfAndActiveInHierarchyDiffer) {
    SceneManager::LoadScene("CoreSceneA");
    rt->Frame();
    GameObject* a2 = Objects::Find("A2");
    GameObject* a2c = Objects::Find("A2c");
    ASSERT_TRUE(a2 && a2c);
    events.clear();
    a2->SetActive(false);
    EXPECT_FALSE(a2->activeSelf());
    EXPECT_TRUE(a2c->activeSelf());
    EXPECT_FALSE(a2c->activeInHierarchy());
    // Only the child carries the reporting component, so its entry is the only one although the
    // parent was the object switched off.
    EXPECT_EQ(events, (std::vector<std::string>{"a2c.OnDisable"}));
    EXPECT_EQ(Objects::Find("A2c"), nullptr) << "Find sees active objects only";
    // The child is already inactive through its parent, so this changes its own flag alone.
    // Turning the parent back on must then not wake it.
    a2c->SetActive(false);
    a2->SetActive(true);
    EXPECT_FALSE(a2c->activeInHierarchy()) << "its own flag still holds it back";
    a2c->SetActive(true);
    EXPECT_TRUE(a2c->activeInHierarchy());
    EXPECT_EQ(events.back(), "a2c.OnEnable");
}

TEST_F(SceneTest, DestroyWaitsForTheEndOfTheFrameDestroyImmediateDoesNot) {
    SceneManager::LoadScene("CoreSceneA");
    rt->RunFrames(2);
    Scene* scene = SceneManager::GetActiveScene();
    GameObject* a1 = Objects::Find("A1");
    Ref<GameObject> ref(a1);
    auto* probe = MakeProbe(scene);
    bool aliveInLateUpdate = false, checked = false;
    probe->onUpdate = [&] {
        Objects::Destroy(a1);
        probe->onUpdate = nullptr;
    };
    probe->onLateUpdate = [&] {
        if (checked) return;
        // Keeps the value seen in the frame of the Destroy call. In a later frame the reference
        // would be empty.
        checked = true;
        aliveInLateUpdate = static_cast<bool>(ref);
    };
    events.clear();
    rt->Frame();
    EXPECT_TRUE(aliveInLateUpdate) << "still there for the rest of the frame";
    EXPECT_FALSE(ref);
    EXPECT_EQ(events, (std::vector<std::string>{"a1.OnDisable", "a1.OnDestroy"}));

    events.clear();
    GameObject* a2 = Objects::Find("A2");
    Ref<GameObject> a2c(Objects::Find("A2c"));
    Objects::DestroyImmediate(a2);
    // No frame has run since the call: the child went with its parent at once.
    EXPECT_FALSE(a2c);
    EXPECT_EQ(events, (std::vector<std::string>{"a2c.OnDisable", "a2c.OnDestroy"}));

    // Destroying a component leaves its object.
    GameObject* shared = Objects::Find("Shared");
    Ref<Lifecycle> comp(shared->GetComponent<Lifecycle>());
    Objects::Destroy(comp.Get());
    // A second request for the same component in the same frame must not destroy it twice; the
    // count of OnDestroy entries below has to be 1.
    Objects::Destroy(comp.Get());
    rt->Frame();
    EXPECT_FALSE(comp);
    EXPECT_TRUE(shared->IsAlive());
    EXPECT_EQ(std::count(events.begin(), events.end(), "shared.OnDestroy"), 1);
}

// CoreSceneB is loaded first here, so its objects come before those of CoreSceneA in each result.
TEST_F(SceneTest, FindingLooksAcrossLoadedScenesInOrder) {
    SceneManager::LoadScene("CoreSceneB");
    SceneManager::LoadScene("CoreSceneA", LoadSceneMode::Additive);
    rt->Frame();
    ASSERT_NE(Objects::FindObjectOfType<Lifecycle>(), nullptr);
    EXPECT_EQ(Objects::FindObjectOfType<Lifecycle>()->label, "b2") << "B1 is inactive";
    EXPECT_EQ(Labels(Objects::FindObjectsOfType<Lifecycle>()),
              (std::vector<std::string>{"b2", "a1", "a2c", "shared"}));
    // Passing true also brings in the inactive object and the disabled component. Each appears at
    // its place in the order and not at the end.
    EXPECT_EQ(Labels(Objects::FindObjectsOfType<Lifecycle>(true)),
              (std::vector<std::string>{"b1-inactive", "b2", "a0-disabled", "a1", "a2c", "shared"}));

    SceneManager::UnloadScene("CoreSceneB");
    EXPECT_EQ(Objects::FindObjectOfType<Lifecycle>()->label, "a1") << "A0's component is disabled";
    EXPECT_EQ(Objects::Find("B2"), nullptr);
}

} // namespace
