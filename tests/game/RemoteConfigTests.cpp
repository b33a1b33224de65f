/*
 * Checks that remote lookups fall back to the caller's default, and that a getter refreshes its
 * variables when initialised and again on a level load. The fixture loads the manager scene, adds
 * a second scene beside it, then borrows the event bus and the config source from the main
 * manager. Tests call the code directly or raise the level-loaded event on that bus. Since a
 * lookup answers with its default, a refreshed variable should still hold the value stored in its
 * asset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/files/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/services/BoolVariable.h"
#include "game/services/FloatVariable.h"
#include "game/services/IntVariable.h"
#include "game/services/RemoteConfigGetter.h"
#include "game/services/RemoteConfigManager.h"
#include "tests/engine/TestRuntime.h"
#include "tests/game/GameHarness.h"

using Orvo::Managers::MainManager;
using Orvo::Managers::Events::LevelLoadedArgs;
using Orvo::Utility::RemoteConfigManager;

namespace {

// Notes every refresh, in one journal shared by all of them.
struct CountingVariable : IntVariable {
    // Borrowed, not owned. It must be set before the first refresh, because GetFromRemote uses it
    // unchecked.
    std::vector<std::string>* journal = nullptr;
    void GetFromRemote() override {
        journal->push_back(name);
        IntVariable::GetFromRemote();
    }
};

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The managers must be loaded first, since the bus and the source are read from the main
        // manager just below. The additive load then keeps that scene in place.
        rt = MakeManagerSceneRuntime({"Managers2"});
        rt->Scenes().LoadNow("RemoteFixture", Engine::LoadSceneMode::Additive);
        bus = MainManager::Instance()->EventManager();
        source = MainManager::Instance()->RemoteConfigManager();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // source.
        ASSERT_NE(source, nullptr);
    }
    void RaiseLevelLoaded() {
        // The arguments live on the stack for this call alone, so listeners have to finish with
        // them before InvokeEvent returns.
        LevelLoadedArgs args(1, 4, false, true, false);
        bus->InvokeEvent(EventTypes::LevelLoaded, &args);
    }
    RemoteConfigGetter* Getter(const std::string& object) {
        return Engine::Objects::Find(object)->GetComponent<RemoteConfigGetter>();
    }

    std::unique_ptr<Engine::Runtime> rt;
    Orvo::Managers::Events::EventManager* bus = nullptr;
    // The source the main manager makes with itself.
    const RemoteConfigManager* source = nullptr;
};

TEST_F(RemoteConfigTest, WithNoRemoteSideEveryLookupAnswersItsDefault) {
    EXPECT_EQ(source->GetIntConfig("anything", 7), 7);
    EXPECT_FLOAT_EQ(source->GetFloatConfig("", -2.5f), -2.5f);
    EXPECT_TRUE(source->GetBoolConfig("flag", true));
    // The default is deliberately unsorted, so a lookup that reordered the list would fail.
    EXPECT_EQ(source->GetIntArrayConfig("list", {3, 1, 2}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(source->GetFloatArrayConfig("list", {}), std::vector<float>{});
}

TEST_F(RemoteConfigTest, RefreshedVariablesKeepTheirEditorValuesAtStartAndAfterEveryLevelLoad) {
    auto* getter = Getter("Tuning");
    // With an empty list the values below would stay unchanged for the wrong reason, so the count
    // is settled first.
    ASSERT_EQ(getter->Variables().size(), 3u);
    getter->Initialize();
    RaiseLevelLoaded();
    EXPECT_EQ(rt->Assets().Load<IntVariable>("Data/IntSeven.asset.json")->value, 7);
    EXPECT_FLOAT_EQ(rt->Assets().Load<FloatVariable>("Data/FloatHalf.asset.json")->value, 0.5f);
    EXPECT_TRUE(rt->Assets().Load<BoolVariable>("Data/BoolOn.asset.json")->value);
}

TEST_F(RemoteConfigTest, TheGetterRefreshesInArrayOrderOnInitialiseAndOnEachLevelLoad) {
    std::vector<std::string> journal;
    // The asset database takes ownership here; the pointers it gives back are borrowed.
    auto* first = rt->Assets().Adopt(std::make_unique<CountingVariable>(), "Test/First.asset.json");
    auto* second = rt->Assets().Adopt(std::make_unique<CountingVariable>(), "Test/Second.asset.json");
    first->name = "first";
    second->name = "second";
    first->journal = second->journal = &journal;
    auto* getter = Engine::GameObject::Create("Getter")->AddComponent<RemoteConfigGetter>();
    // The getter's list is editor data; build it the way a scene file would.
    struct Fill : Engine::FieldVisitor {
        std::vector<Engine::Ref<ScriptableVariable>> with;
        // Takes each visited field for the list, whatever its name, so it suits only a component
        // whose visited fields all have that type.
        void Visit(const char*, const Engine::FieldRef& f) override {
            *static_cast<std::vector<Engine::Ref<ScriptableVariable>>*>(f.ptr) = with;
        }
    } fill;
    // Listed against the order of creation, so the journal can tell array order from creation
    // order.
    fill.with = {Engine::Ref<ScriptableVariable>(second), Engine::Ref<ScriptableVariable>(first)};
    getter->VisitFields(fill);

    getter->Initialize();
    EXPECT_EQ(journal, (std::vector<std::string>{"second", "first"}));
    RaiseLevelLoaded();
    // Comparing the whole journal also catches a getter that subscribed twice or skipped a
    // variable.
    EXPECT_EQ(journal, (std::vector<std::string>{"second", "first", "second", "first"}));
}

TEST_F(RemoteConfigTest, AnEmptyGetterStillListensAndAGoneGetterIsNoLongerCalled) {
    // The first level load sets up the HUD's upgrade buttons, which listen for later ones; count
    // from there.
    RaiseLevelLoaded();
    size_t before = bus->ListenerCount(EventTypes::LevelLoaded);
    auto* empty = Getter("Empty");
    empty->Initialize();
    EXPECT_EQ(bus->ListenerCount(EventTypes::LevelLoaded), before + 1);
    RaiseLevelLoaded();
    // Handling the event must not subscribe again; otherwise the count would grow with each level.
    EXPECT_EQ(bus->ListenerCount(EventTypes::LevelLoaded), before + 1);

    Engine::Objects::DestroyImmediate(&empty->gameObject());
    EXPECT_EQ(bus->ListenerCount(EventTypes::LevelLoaded), before);
    // Nothing is compared after this: the event only has to pass without reaching the destroyed
    // getter.
    RaiseLevelLoaded();
}

TEST_F(RemoteConfigTest, VariablesAskTheMainManagersSourceWhateverOtherSourcesComeAndGo) {
    auto* seven = rt->Assets().Load<IntVariable>("Data/IntSeven.asset.json");
    auto* half = rt->Assets().Load<FloatVariable>("Data/FloatHalf.asset.json");
    auto* on = rt->Assets().Load<BoolVariable>("Data/BoolOn.asset.json");
    // Another source alive during the refresh is not the one the variables ask.
    RemoteConfigManager stray;
    // Fails if merely constructing a source made it the current one.
    ASSERT_NE(MainManager::Instance()->RemoteConfigManager(), &stray);
    seven->GetFromRemote();
    half->GetFromRemote();
    on->GetFromRemote();
    EXPECT_EQ(seven->value, 7);
    EXPECT_FLOAT_EQ(half->value, 0.5f);
    EXPECT_TRUE(on->value);
    EXPECT_EQ(MainManager::Instance()->RemoteConfigManager(), source)
        << "the main manager keeps the source it was made with";
}

} // namespace
