#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/core/MainManager.h"
#include "game/core/MonoSingleton.h"
#include "tests/engine/TestRuntime.h"

// Each test has a type of its own, so no test's instance can stand in for another's.
namespace GameUnit {
struct FoundProbe : Orvo::Utility::MonoSingleton<FoundProbe> {};
struct MadeProbe : Orvo::Utility::MonoSingleton<MadeProbe> {};
struct GoneProbe : Orvo::Utility::MonoSingleton<GoneProbe> {};
struct RerunProbe : Orvo::Utility::MonoSingleton<RerunProbe> {};
struct AwakeProbe : Orvo::Utility::MonoSingleton<AwakeProbe> {
    void Awake() override { seenInAwake = Instance(); }
    AwakeProbe* seenInAwake = nullptr;
};
} // namespace GameUnit

namespace {

using Engine::GameObject;
using Engine::Objects;

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        Engine::SceneManager::CreateScene("Test");
    }
    std::unique_ptr<Engine::Runtime> rt;
};

TEST_F(SingletonTest, AnActiveComponentInTheScenesIsFoundAndNothingIsCreated) {
    auto* asleep = GameObject::Create("Asleep")->AddComponent<GameUnit::FoundProbe>();
    asleep->gameObject().SetActive(false);
    auto* awake = GameObject::Create("Awake")->AddComponent<GameUnit::FoundProbe>();

    EXPECT_EQ(GameUnit::FoundProbe::Instance(), awake);
    EXPECT_EQ(GameUnit::FoundProbe::Instance(), awake);
    EXPECT_EQ(Objects::Find("GameUnit::FoundProbe (Singleton)"), nullptr);
    EXPECT_EQ(Objects::FindObjectsOfType<GameUnit::FoundProbe>(true).size(), 2u);
}

TEST_F(SingletonTest, WithNoComponentAnywhereOneNamedObjectIsCreatedAndKept) {
    auto* made = GameUnit::MadeProbe::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name(), "GameUnit::MadeProbe (Singleton)");
    EXPECT_EQ(made->gameObject().scene(), Engine::SceneManager::GetActiveScene());
    EXPECT_FALSE(GameUnit::MadeProbe::ShuttingDown());

    rt->RunFrames(2);
    EXPECT_EQ(GameUnit::MadeProbe::Instance(), made);
    EXPECT_EQ(Objects::FindObjectsOfType<GameUnit::MadeProbe>(true).size(), 1u);
}

TEST_F(SingletonTest, AfterTheInstanceIsDestroyedTheLookupSearchesAgain) {
    auto* first = GameObject::Create("First")->AddComponent<GameUnit::GoneProbe>();
    ASSERT_EQ(GameUnit::GoneProbe::Instance(), first);
    Engine::Ref<GameUnit::GoneProbe> second(
        GameObject::Create("Second")->AddComponent<GameUnit::GoneProbe>());

    // Another one exists: it is found, and the flag stays set.
    Objects::Destroy(&first->gameObject());
    rt->Frame();
    EXPECT_TRUE(GameUnit::GoneProbe::ShuttingDown());
    EXPECT_EQ(GameUnit::GoneProbe::Instance(), second.Get());
    EXPECT_TRUE(GameUnit::GoneProbe::ShuttingDown());

    // None left: a new one is made, and that clears the flag.
    Objects::DestroyImmediate(&second->gameObject());
    ASSERT_FALSE(second);
    auto* made = GameUnit::GoneProbe::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name(), "GameUnit::GoneProbe (Singleton)");
    EXPECT_FALSE(GameUnit::GoneProbe::ShuttingDown());
    EXPECT_EQ(GameUnit::GoneProbe::Instance(), made);
}

TEST_F(SingletonTest, ARunAfterOneWhoseInstanceWasDestroyedBeginsAsAFreshLaunch) {
    auto* first = GameObject::Create("First")->AddComponent<GameUnit::RerunProbe>();
    ASSERT_EQ(GameUnit::RerunProbe::Instance(), first);
    Objects::DestroyImmediate(&first->gameObject());
    ASSERT_TRUE(GameUnit::RerunProbe::ShuttingDown());

    rt.reset();
    rt = MakeTestRuntime();
    Engine::SceneManager::CreateScene("Next");
    auto* next = GameObject::Create("Next")->AddComponent<GameUnit::RerunProbe>();
    EXPECT_FALSE(GameUnit::RerunProbe::ShuttingDown());
    ASSERT_EQ(GameUnit::RerunProbe::Instance(), next);
    // Cached, as after any first lookup: a run still carrying the last run's flag would search the
    // scenes on every lookup, find nothing active and make a new one.
    next->gameObject().SetActive(false);
    EXPECT_EQ(GameUnit::RerunProbe::Instance(), next);
    EXPECT_EQ(Objects::Find("GameUnit::RerunProbe (Singleton)"), nullptr);
}

TEST_F(SingletonTest, ALookupFromTheCreatedComponentsOwnAwakeFindsThatComponent) {
    // Creating the instance wakes it; a component that reaches its own singleton while waking must
    // get itself back, not wait forever on the lookup that is creating it.
    auto* made = GameUnit::AwakeProbe::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->seenInAwake, made);
    EXPECT_EQ(Objects::FindObjectsOfType<GameUnit::AwakeProbe>(true).size(), 1u);
}

TEST_F(SingletonTest, AMainManagerMadeByTheLookupFailsItsStartUpInTheLogInsteadOfCrashing) {
    // Such a manager has none of its editor references, so the start-up cannot run; that must end
    // the run with a message, not follow an empty reference.
    auto* made = Orvo::Managers::MainManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name(), "Orvo::Managers::MainManager (Singleton)");
    EXPECT_EQ(rt->exitCode(), 1);
    EXPECT_TRUE(Engine::Log::Contains("MainManager on 'Orvo::Managers::MainManager (Singleton)' has no"));
    EXPECT_EQ(made->EventManager(), nullptr);
}

} // namespace
