/*
 * Brings the game's managers up in a fixed order, then loads the level loader scene. Awake checks
 * that a settings asset exists, sets the frame pacing and calls Initialize, which looks up the
 * menu manager, checks the references filled through VisitFields and starts the managers one after
 * another. Problems go to Runtime::Fail, and the initialized flag keeps a later call from
 * repeating the work.
 */
#include "game/core/MainManager.h"

#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/FieldVisitor.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/AssetManager.h"
#include "game/core/EditorGameSettings.h"
#include "game/core/EventManager.h"
#include "game/economy/CurrencyManager.h"
#include "game/economy/UpgradePanel.h"
#include "game/gameplay/CollectableController.h"
#include "game/levels/GameManager.h"
#include "game/pooling/PoolingManager.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/SettingsManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/SDKManager.h"
#include "game/services/ShopManager.h"
#include "game/ui/MenuManager.h"

namespace Orvo::Managers {

MainManager::MainManager() : remoteConfigManager(std::make_unique<Orvo::Utility::RemoteConfigManager>()) {}
// Defined here, where the managers' headers are included, because a unique_ptr needs the complete
// type to delete what it owns.
MainManager::~MainManager() = default;

// menuManager has no key because Initialize finds it by type. shopManager and
// CollectableController are not among the references Initialize checks, so leaving them empty does
// not stop start-up.
void MainManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("editorGameSettings", editorGameSettings);
    v.Field("gameManager", gameManager);
    v.Field("currencyManager", currencyManager);
    v.Field("assetManager", assetManager);
    v.Field("shopManager", shopManager);
    v.Field("sdkManager", sdkManager);
    v.Field("settingsManager", settingsManager);
    v.Field("poolingManager", poolingManager);
    v.Field("audioManager", audioManager);
    v.Field("CollectableController", CollectableController);
}

void MainManager::Awake() {
    // Only tested for being empty; the settings reference itself is filled by VisitFields.
    auto settings = Engine::Runtime::Current().Assets().LoadAll<::EditorGameSettings>("Managers");
    if (settings.empty()) {
        Engine::Runtime::Current().Fail("The resource folder \"Managers\" holds no EditorGameSettings asset");
        return;
    }
    Engine::Time::SetTargetFrameRate(60);
    Engine::Time::SetVSyncCount(0);
    Initialize();
}

void MainManager::Initialize() {
    if (initialized) return;
    // A main manager made by a lookup (no manager scene loaded) has none of its references;
    // say which one is missing rather than fall over it.
    menuManager = Engine::Ref<Orvo::Managers::MenuManager>(
        Engine::Objects::FindObjectOfType<Orvo::Managers::MenuManager>());
    // The chain stops at the first empty reference, so one run names one field: with gameManager
    // and audioManager both empty, missing is "gameManager". Null means all of them are set.
    const char* missing = !menuManager          ? "menu manager (no active MenuManager in the loaded scenes)"
                          : !editorGameSettings ? "editorGameSettings"
                          : !gameManager        ? "gameManager"
                          : !currencyManager    ? "currencyManager"
                          : !assetManager       ? "assetManager"
                          : !sdkManager         ? "sdkManager"
                          : !settingsManager    ? "settingsManager"
                          : !poolingManager     ? "poolingManager"
                          : !audioManager       ? "audioManager"
                                                : nullptr;
    if (missing) {
        // A reference left empty is a fault of the scene file that holds this manager: name it.
        const Engine::Scene* scene = gameObject().scene();
        // A scene path "Scenes/Managers.scene" is reported as "Scenes/Managers.scene.json"; no
        // scene or an empty path gives the placeholder.
        const std::string file =
            scene && !scene->path().empty() ? scene->path() + ".json" : std::string("<no scene file>");
        // The menu manager is tested first, so when it is empty missing holds its longer text. It
        // is looked up rather than stored as a field, so that case gets its own sentence instead
        // of a FileError.
        if (menuManager)
            Engine::Runtime::Current().Fail(Engine::FileError(file, gameObject().name() + " (MainManager)",
                                                              missing,
                                                              "not set; is the manager scene loaded?")
                                                .what());
        else
            Engine::Runtime::Current().Fail(file + ": MainManager on '" + gameObject().name() + "' has no " +
                                            missing + "; is the manager scene loaded?");
        return;
    }
    // Set after the checks and before the first manager starts: a call refused for a missing
    // reference can be tried again, while one that threw halfway is not rerun.
    initialized = true;
    try {
        // Owned by this object and made first, so it exists before any other manager's Initialize
        // runs.
        eventManager = std::make_unique<Events::EventManager>();
        eventManager->Initialize();
        Engine::Log::Info("Initialized EventManager");
        assetManager->Initialize();
        Engine::Log::Info("Initialized AssetManager");
        currencyManager->Initialize();
        Engine::Log::Info("Initialized CurrencyManager");
        menuManager->Initialize();
        Engine::Log::Info("Initialized MenuManager");
        sdkManager->Initialize();
        Engine::Log::Info("Initialized SDKManager");
        settingsManager->Initialize();
        Engine::Log::Info("Initialized SettingsManager");
        poolingManager->Initialize();
        Engine::Log::Info("Initialized PoolingManager");
        audioManager->Initialize();
        Engine::Log::Info("Initialized AudioManager");
        gameManager->Initialize();
        Engine::Log::Info("Initialized GameManager");
        // Reached only when no Initialize threw; Additive keeps the scene holding this manager
        // loaded.
        Engine::SceneManager::LoadScene("LevelLoaderScene", Engine::LoadSceneMode::Additive);
    } catch (const std::exception& e) {
        // Without its managers the game cannot run; at start-up this ends the program.
        Engine::Runtime::Current().Fail(std::string("Manager initialisation failed: ") + e.what());
    }
}

// Null when gameManager is empty or its own panel reference is, so callers must check.
GameMechanics::IncrementalIdle::UpgradePanel* MainManager::UpgradePanel() const {
    return gameManager ? gameManager->UpgradePanel.Get() : nullptr;
}

// A manager set before Initialize is replaced by the lookup there; one set after a successful
// start stays.
void MainManager::SetMenuManager(Orvo::Managers::MenuManager* manager) {
    menuManager = Engine::Ref<Orvo::Managers::MenuManager>(manager);
}

// Returns before the scene is gone, since the routine waits one second first.
void MainManager::UnloadScene(const std::string& sceneName) { StartRoutine(UnloadSceneRoutine(sceneName)); }

// The name is taken by value so the coroutine keeps its own copy across the wait; a reference
// could dangle once the caller's string is destroyed.
Engine::Routine MainManager::UnloadSceneRoutine(std::string sceneName) {
    co_await Engine::WaitForSeconds{1.0f};
    Engine::SceneManager::UnloadScene(sceneName);
}

} // namespace Orvo::Managers
