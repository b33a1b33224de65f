/*
 * Starts the game through GameHarness and checks how a start unfolds: the order in which managers
 * log their initialisation, the order and timing of the level events, and which scenes end up
 * loaded or active. Evidence comes from the shared engine log, the event names the harness's probe
 * collects in the order it hears them, and the scene manager. The timing tests load EmptyScene
 * themselves, wait for the event bus and then attach the probe, which has to happen before the
 * first level event is raised or it would go unheard.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Objects.h"
#include "game/levels/LevelLoader.h"
#include "tests/game/GameHarness.h"

using namespace Orvo::Managers;

namespace {
// Gives the position of the first log line containing the fragment, so that positions compare as
// order in time. A missing line gives -1, which sorts before every real position.
int IndexOfLine(const std::string& fragment) {
    auto& lines = Engine::Log::Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text.find(fragment) != std::string::npos) return static_cast<int>(i);
    return -1;
}
} // namespace

TEST(Startup, ManagersInitialiseOnceInTheirOrderAndTheFirstLevelLoads) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());

    // The fixed order, then the level flow.
    int bus = IndexOfLine("Initialized EventManager");
    int assets = IndexOfLine("Initialized AssetManager");
    int currency = IndexOfLine("Initialized CurrencyManager");
    int menu = IndexOfLine("Initialized MenuManager");
    int sdk = IndexOfLine("Initialized SDKManager");
    int settings = IndexOfLine("Initialized SettingsManager");
    int pools = IndexOfLine("Initialized PoolingManager");
    int audio = IndexOfLine("Initialized AudioManager");
    int flow = IndexOfLine("Initialized GameManager");
    int loader = IndexOfLine("Scene loaded: LevelLoaderScene");
    // Checking this one index against 0 covers the later ones too: each must exceed the one before
    // it, so a manager that never logged, at -1, fails against its predecessor.
    ASSERT_GE(bus, 0);
    EXPECT_LT(bus, assets);
    EXPECT_LT(assets, currency);
    EXPECT_LT(currency, menu);
    EXPECT_LT(menu, sdk);
    EXPECT_LT(sdk, settings);
    EXPECT_LT(settings, pools);
    EXPECT_LT(pools, audio);
    EXPECT_LT(audio, flow);
    EXPECT_LT(flow, loader);

    // The start-up clean-up asks for the initialisation again; it must not take effect twice, or
    // the bus would be replaced and lose the level flow's listeners.
    EXPECT_EQ(Engine::Log::Count("Initialized EventManager"), 1);
    auto* theBus = game.Bus();
    // An unchanged address would not reveal listeners dropped or doubled on the same bus, so the
    // count is compared as well.
    size_t listeners = theBus->ListenerCount(EventTypes::LevelFinish);
    MainManager::Instance()->Initialize();
    EXPECT_EQ(game.Bus(), theBus);
    EXPECT_EQ(theBus->ListenerCount(EventTypes::LevelFinish), listeners);

    EXPECT_EQ(game.CurrentLevel(), "Level1");
    EXPECT_TRUE(Engine::Log::Contains("Create level List"));
    EXPECT_EQ(Engine::SceneManager::GetSceneByName("EmptyScene"), nullptr);
    EXPECT_NE(Engine::SceneManager::GetSceneByName("ManagerScene"), nullptr);
    EXPECT_EQ(Engine::SceneManager::GetSceneByName("LevelLoaderScene"), nullptr);
}

TEST(Startup, LevelLoadedComesBeforeLoadSceneFinishWhichWaitsOneSecond) {
    GameHarness game;
    game.rt->Scenes().LoadNow("EmptyScene", Engine::LoadSceneMode::Single);
    ASSERT_TRUE(game.WaitForBus());
    game.Attach();
    float loaderLoadedAt = -1;
    ASSERT_TRUE(game.RunUntil(
        [&] {
            // The loader scene is gone again by the end of a start, so its first sighting is
            // latched here; -1 means not seen yet.
            if (loaderLoadedAt < 0 && Engine::SceneManager::GetSceneByName("LevelLoaderScene"))
                loaderLoadedAt = Engine::Time::time();
            return game.probe.loadSceneFinish > 0;
        },
        300));
    EXPECT_EQ(game.probe.heard, (std::vector<std::string>{"LevelLoaded", "LoadSceneFinish"}));
    // The lower bound forgives a millisecond of float error, the upper one three frames of 1/60 s,
    // so a wait of up to 1.05 s passes.
    EXPECT_GE(Engine::Time::time() - loaderLoadedAt, 1.0f - 1e-3f);
    EXPECT_LE(Engine::Time::time() - loaderLoadedAt, 1.0f + 3.0f / 60.0f);
}

TEST(Startup, ALevelThatLoadsSlowerThanTheLoaderWaitStillCompletes) {
    GameHarness game;
    game.rt->Scenes().LoadNow("EmptyScene", Engine::LoadSceneMode::Single);
    ASSERT_TRUE(game.WaitForBus());
    game.Attach();
    // Three seconds of loading: far past the loader scene's one-second wait.
    game.rt->Scenes().SetLoadLatencyFrames(180);
    ASSERT_TRUE(game.RunUntil([&] { return game.probe.loadSceneFinish > 0; }, 600));
    EXPECT_EQ(game.probe.heard, (std::vector<std::string>{"LevelLoaded", "LoadSceneFinish"}));
    EXPECT_EQ(game.CurrentLevel(), "Level1");
    EXPECT_EQ(Engine::SceneManager::GetSceneByName("LevelLoaderScene"), nullptr);
}

TEST(Startup, ACatalogueThatCannotChooseALevelEndsTheStartWithItsMessage) {
    GameHarness game({"BadCatalogue"});
    game.rt->Scenes().LoadNow("EmptyScene", Engine::LoadSceneMode::Single);
    // Boot is not used because this start is meant to fail. A fixed run of frames gives the error
    // time to surface as an exit code and a message.
    game.rt->RunFrames(30);
    EXPECT_EQ(game.rt->exitCode(), 1);
    EXPECT_NE(game.rt->failure().find("loopStartIndex"), std::string::npos) << game.rt->failure();
    EXPECT_NE(game.rt->failure().find("Managers/LevelManager.asset.json"), std::string::npos)
        << game.rt->failure();
}

TEST(Startup, WithoutAStartGestureStyleTheLevelStartsByItself) {
    GameHarness game({"AutoStart"});
    ASSERT_TRUE(game.Boot());
    EXPECT_EQ(game.probe.levelStart, 1);
    EXPECT_EQ(game.probe.lastStartLevel, 0);
    // Raised inside the LevelLoaded raise, so it reaches the probe before the probe's own
    // LevelLoaded listener, which registered after the level flow.
    EXPECT_EQ(game.probe.heard.front(), "LevelStart");
}

TEST(Startup, TheLevelSceneBecomesActiveWhenItBringsItsOwnLighting) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());
    // The game's catalogue lets each level scene use its own lighting.
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "Level1");
}

TEST(Startup, TheActiveSceneStaysWhenLevelsUseTheManagerSceneLighting) {
    GameHarness game({"Cycle10"});
    ASSERT_TRUE(game.Boot());
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "ManagerScene");
}
