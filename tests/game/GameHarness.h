#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/levels/LevelManager.h"
#include "tests/engine/TestRuntime.h"

// Listens on the game's bus and keeps the order of what it heard.
struct BusProbe {
    std::vector<std::string> heard;
    int levelLoaded = 0;
    int loadSceneFinish = 0;
    int levelStart = 0;
    int lastStartLevel = -1;

    void OnLevelLoaded(Orvo::Managers::Events::EventArgs*) {
        ++levelLoaded;
        heard.push_back("LevelLoaded");
    }
    void OnLoadSceneFinish(Orvo::Managers::Events::EventArgs*) {
        ++loadSceneFinish;
        heard.push_back("LoadSceneFinish");
    }
    void OnLevelStart(Orvo::Managers::Events::EventArgs* args) {
        ++levelStart;
        if (auto* i = dynamic_cast<Orvo::Managers::Events::IntArgs*>(args)) lastStartLevel = i->value;
        heard.push_back("LevelStart");
    }
};

// A headless runtime with the engine's systems over fixture folders (then all fixtures, then the
// game's assets) with the manager scene loaded: the bus and every manager are initialised.
inline std::unique_ptr<Engine::Runtime>
MakeManagerSceneRuntime(const std::vector<std::string>& fixtureFolders = {}) {
    Engine::RuntimeOptions o;
    for (auto& folder : fixtureFolders)
        o.assetRoots.push_back(std::string(TIDEWICK_FIXTURE_DIR) + "/" + folder);
    o.assetRoots.push_back(TIDEWICK_FIXTURE_DIR);
    o.assetRoots.push_back(TIDEWICK_ASSET_DIR);
    o.defaultSystems = true;
    auto rt = MakeTestRuntime(o);
    rt->Scenes().LoadNow("ManagerScene", Engine::LoadSceneMode::Single);
    return rt;
}

// Boots the game headless over the given asset roots (fixture folders first, then the game's
// assets) and drives its level cycle.
class GameHarness {
public:
    explicit GameHarness(std::vector<std::string> fixtureRoots = {}, std::string prefsPath = ":memory:") {
        Engine::RuntimeOptions o;
        for (auto& r : fixtureRoots)
            o.assetRoots.push_back(std::string(TIDEWICK_FIXTURE_DIR) + "/" + r);
        o.assetRoots.push_back(TIDEWICK_ASSET_DIR);
        o.prefsPath = std::move(prefsPath);
        o.defaultSystems = true;
        rt = MakeTestRuntime(o);
    }

    // Loads the start scene and runs until the first level is in and the loader scene is gone.
    bool Boot(int maxFrames = 600) {
        rt->Scenes().LoadNow("EmptyScene", Engine::LoadSceneMode::Single);
        // The bus exists once the manager scene has loaded.
        if (!WaitForBus()) return false;
        Attach();
        return RunUntil([&] { return probe.loadSceneFinish >= 1; }, maxFrames);
    }

    bool WaitForBus() {
        return RunUntil(
            [] {
                return Engine::SceneManager::GetSceneByName("ManagerScene") &&
                       Orvo::Managers::MainManager::Instance()->EventManager() != nullptr;
            },
            30);
    }

    void Attach() {
        using Orvo::Managers::Events::EventListener;
        auto* bus = Bus();
        bus->Register(EventTypes::LevelLoaded, EventListener::Of<&BusProbe::OnLevelLoaded>(&probe), false);
        bus->Register(EventTypes::LoadSceneFinish, EventListener::Of<&BusProbe::OnLoadSceneFinish>(&probe),
                      false);
        bus->Register(EventTypes::LevelStart, EventListener::Of<&BusProbe::OnLevelStart>(&probe), false);
    }

    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            rt->Frame();
            if (rt->exitCode() != 0) return false;
        }
        return done();
    }

    // Wins the current level and plays the transition's end: the next level comes in.
    bool WinAndAdvance() {
        int before = probe.loadSceneFinish;
        Orvo::Managers::Events::EventRunner::LevelSuccess();
        Orvo::Managers::Events::EventRunner::LevelFinish();
        return RunUntil([&] { return probe.loadSceneFinish > before; }, 600);
    }
    bool Restart() {
        int before = probe.loadSceneFinish;
        Orvo::Managers::Events::EventRunner::LevelRestart();
        return RunUntil([&] { return probe.loadSceneFinish > before; }, 600);
    }

    Orvo::Managers::Events::EventManager* Bus() {
        return Orvo::Managers::MainManager::Instance()->EventManager();
    }
    std::string CurrentLevel() const {
        return Orvo::Managers::LevelManager::NameFromPath(
            Orvo::Managers::MainManager::Instance()->LastLoadedScene());
    }

    std::unique_ptr<Engine::Runtime> rt;
    BusProbe probe;
};
