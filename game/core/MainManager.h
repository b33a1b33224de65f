#pragma once
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/GameObject.h"
#include "game/core/MonoSingleton.h"

class EditorGameSettings;
class AssetManager;

namespace Orvo::Managers::Events {
class EventManager;
}

namespace Orvo::Managers {

class GameManager;

// The manager registry, in the manager scene for the whole run. It creates the event bus,
// initialises the managers in their fixed order (which is also the order in which they hear every
// event) and starts the level flow.
class MainManager : public Orvo::Utility::MonoSingleton<MainManager> {
public:
    MainManager();
    ~MainManager() override;

    void Awake() override;
    // The manager initialisation. It takes effect once per run: the start-up clean-up calls it
    // too, and a second pass would replace the bus and lose every listener.
    void Initialize();
    void UnloadScene(const std::string& sceneName);

    Events::EventManager* EventManager() const { return eventManager.get(); }
    Orvo::Managers::GameManager* GameManager() const { return gameManager.Get(); }
    ::AssetManager* AssetManager() const { return assetManager.Get(); }
    ::EditorGameSettings* EditorGameSettings() const { return editorGameSettings.Get(); }
    const std::string& LastLoadedScene() const { return lastLoadedScene; }
    void SetLastLoadedScene(const std::string& path) { lastLoadedScene = path; }
    Engine::GameObject* LastLoadedScenePrefab() const { return lastLoadedScenePrefab.Get(); }
    void SetLastLoadedScenePrefab(Engine::GameObject* go) { lastLoadedScenePrefab = Engine::Ref<Engine::GameObject>(go); }
    bool IsInitialized() const { return initialized; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Routine UnloadSceneRoutine(std::string sceneName);

    Engine::Ref<::EditorGameSettings> editorGameSettings;
    Engine::Ref<Orvo::Managers::GameManager> gameManager;
    std::unique_ptr<Events::EventManager> eventManager;
    Engine::Ref<::AssetManager> assetManager;
    std::string lastLoadedScene;
    Engine::Ref<Engine::GameObject> lastLoadedScenePrefab;
    bool initialized = false;
};

} // namespace Orvo::Managers
