#include "game/levels/LevelLoader.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "game/core/EventRunner.h"
#include "game/gameplay/SceneDataReport.h"
#include "game/levels/LevelManager.h"

namespace Orvo::Managers::Scene {
namespace {
// Made before the game starts, for the whole run: the loader's unload comes during play, and the
// name is too long to be held without the heap.
const std::string kLoaderScene = "LevelLoaderScene";
} // namespace

void LevelLoader::VisitFields(Engine::FieldVisitor& v) { v.Field("levelManager", levelManager); }

void LevelLoader::Awake() {
    // The loader scene is data: without its catalogue no level can be chosen.
    if (!levelManager) {
        Tidewick::SceneDataReport::Reject(*this, "levelManager",
                                          "not set; the level loader needs the level catalogue");
        return;
    }
    levelManager->Initialize();
}

void LevelLoader::LoadLevel(const Orvo::Utility::SceneReference& levelScene, Engine::LoadSceneMode mode,
                            std::function<void()> callback) {
    ++loadsInFlight;
    StartRoutine(LoadRoutine(levelScene.ScenePath(), mode, std::move(callback)));
}

Engine::Routine LevelLoader::LoadRoutine(std::string path, Engine::LoadSceneMode mode,
                                         std::function<void()> callback) {
    auto op = Engine::SceneManager::LoadSceneAsync(path, mode);
    while (!op->isDone())
        co_await Engine::NextFrame{};
    if (op->failed()) {
        // Another level is started before this load counts as done, so the loader scene stays
        // until that one is in too.
        if (levelManager)
            levelManager->LevelFailedToLoad(path, op->error());
        else
            Engine::Log::Error("Level scene " + path + " did not load: " + op->error());
        --loadsInFlight;
        co_return;
    }
    --loadsInFlight;
    if (callback) callback();
}

void LevelLoader::UnloadLevel() { StartRoutine(UnloadRoutine()); }

Engine::Routine LevelLoader::UnloadRoutine() {
    co_await Engine::WaitForSeconds{1.0f};
    while (loadsInFlight > 0)
        co_await Engine::NextFrame{};
    Engine::SceneManager::UnloadSceneAsync(kLoaderScene);
    Events::EventRunner::LoadSceneFinish();
}

} // namespace Orvo::Managers::Scene
