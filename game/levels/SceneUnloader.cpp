/*
 * Runs one routine at Start that unloads the open scenes except EmptyScene and ManagerScene, loads
 * ManagerScene if it was not among them, initializes MainManager and then unloads EmptyScene.
 */
#include "game/levels/SceneUnloader.h"

#include "engine/scene/SceneManager.h"
#include "game/core/MainManager.h"

namespace Orvo::Managers::Scene {

void SceneUnloader::Start() { StartRoutine(CleanUp()); }

Engine::Routine SceneUnloader::CleanUp() {
    using Engine::SceneManager;
    bool found = false;
    int z = 0;
    while (z < SceneManager::sceneCount()) {
        const std::string& name = SceneManager::GetSceneAt(z)->name();
        if (name == "EmptyScene") {
            ++z;
        } else if (name == "ManagerScene") {
            ++z;
            found = true;
        } else {
            // z does not advance here: the scene after the unloaded one moves into its index and
            // would be skipped.
            auto op = SceneManager::UnloadSceneAsync(name);
            while (!op->isDone())
                co_await Engine::NextFrame{};
        }
    }
    if (!found) {
        auto op = SceneManager::LoadSceneAsync("ManagerScene", Engine::LoadSceneMode::Additive);
        while (!op->isDone())
            co_await Engine::NextFrame{};
    }
    MainManager::Instance()->Initialize();
    SceneManager::UnloadSceneAsync("EmptyScene");
}

} // namespace Orvo::Managers::Scene
