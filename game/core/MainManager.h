#pragma once
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/GameObject.h"
#include "game/core/MonoSingleton.h"

class EditorGameSettings;
class AssetManager;
class ShopManager;

namespace Orvo::Utility {
class RemoteConfigManager;
}

namespace Orvo::Managers::Events {
class EventManager;
}

namespace Orvo::Tidewick {
class CollectableController;
}

namespace Orvo::GameMechanics::IncrementalIdle {
class UpgradePanel;
}

namespace Orvo::Managers {

class GameManager;
class MenuManager;
class CurrencyManager;
class SDKManager;
class SettingsManager;
class AudioManager;
namespace Pool {
class PoolingManager;
}

// The manager registry, in the manager scene for the whole run. It creates the event bus,
// initialises the managers in their fixed order (which is also the order in which they hear every
// event) and starts the level flow.
//
// It is declared here, in the base, so every layer can reach a manager through its accessors; it
// is defined in game/composition/MainManager.cpp, the game's composition root, because reading its
// references and starting the managers names every manager of every layer.
class MainManager : public Orvo::Utility::MonoSingleton<MainManager> {
public:
    // The payout's money-icon launcher on the HUD; the magnet takes it on its first frame.
    Engine::Ref<Orvo::Tidewick::CollectableController> CollectableController;

    MainManager();
    ~MainManager() override;

    void Awake() override;
    // The manager initialisation. It takes effect once per run: the start-up clean-up calls it
    // too, and a second pass would replace the bus and lose every listener.
    void Initialize();
    void UnloadScene(const std::string& sceneName);

    Orvo::Managers::MenuManager* MenuManager() const { return menuManager.Get(); }
    void SetMenuManager(Orvo::Managers::MenuManager* manager);
    Events::EventManager* EventManager() const { return eventManager.get(); }
    Orvo::Managers::GameManager* GameManager() const { return gameManager.Get(); }
    // The upgrade panel the level-flow manager holds; null without one.
    GameMechanics::IncrementalIdle::UpgradePanel* UpgradePanel() const;
    Orvo::Managers::CurrencyManager* CurrencyManager() const { return currencyManager.Get(); }
    ::AssetManager* AssetManager() const { return assetManager.Get(); }
    ::ShopManager* ShopManager() const { return shopManager.Get(); }
    Orvo::Managers::SDKManager* SdkManager() const { return sdkManager.Get(); }
    Orvo::Managers::SettingsManager* SettingsManager() const { return settingsManager.Get(); }
    Orvo::Utility::RemoteConfigManager* RemoteConfigManager() const { return remoteConfigManager.get(); }
    ::EditorGameSettings* EditorGameSettings() const { return editorGameSettings.Get(); }
    Pool::PoolingManager* PoolingManager() const { return poolingManager.Get(); }
    Orvo::Managers::AudioManager* AudioManager() const { return audioManager.Get(); }
    const std::string& LastLoadedScene() const { return lastLoadedScene; }
    void SetLastLoadedScene(const std::string& path) { lastLoadedScene = path; }
    Engine::GameObject* LastLoadedScenePrefab() const { return lastLoadedScenePrefab.Get(); }
    void SetLastLoadedScenePrefab(Engine::GameObject* go) {
        lastLoadedScenePrefab = Engine::Ref<Engine::GameObject>(go);
    }
    bool IsInitialized() const { return initialized; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Routine UnloadSceneRoutine(std::string sceneName);

    Engine::Ref<Orvo::Managers::MenuManager> menuManager;
    Engine::Ref<::EditorGameSettings> editorGameSettings;
    Engine::Ref<Orvo::Managers::GameManager> gameManager;
    Engine::Ref<Orvo::Managers::CurrencyManager> currencyManager;
    std::unique_ptr<Events::EventManager> eventManager;
    Engine::Ref<::AssetManager> assetManager;
    Engine::Ref<::ShopManager> shopManager;
    Engine::Ref<Orvo::Managers::SDKManager> sdkManager;
    Engine::Ref<Orvo::Managers::SettingsManager> settingsManager;
    Engine::Ref<Pool::PoolingManager> poolingManager;
    Engine::Ref<Orvo::Managers::AudioManager> audioManager;
    std::unique_ptr<Orvo::Utility::RemoteConfigManager> remoteConfigManager;
    std::string lastLoadedScene;
    Engine::Ref<Engine::GameObject> lastLoadedScenePrefab;
    bool initialized = false;
};

} // namespace Orvo::Managers
