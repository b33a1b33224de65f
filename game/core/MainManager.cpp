/*
 * Starts the run: Awake checks for the settings asset and sets the frame pacing, then Initialize
 * builds the event bus, fills the asset maps, starts the game manager and loads the level loader
 * scene on top of the current one. Failures on this path are reported through the runtime's Fail.
 */
#include "game/core/MainManager.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/SceneManager.h"
#include "game/core/AssetManager.h"
#include "game/core/EditorGameSettings.h"
#include "game/core/EventManager.h"
#include "game/levels/GameManager.h"

namespace Orvo::Managers {

// Defined here because the header only forward-declares EventManager, and unique_ptr needs the
// full type to delete it.
MainManager::MainManager() = default;
MainManager::~MainManager() = default;

void MainManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("editorGameSettings", editorGameSettings);
    v.Field("gameManager", gameManager);
    v.Field("assetManager", assetManager);
}

void MainManager::Awake() {
    // Only the presence of an asset is tested; the settings in use come from the
    // editorGameSettings field.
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
    const char* missing = !editorGameSettings ? "editorGameSettings"
                          : !gameManager      ? "gameManager"
                          : !assetManager     ? "assetManager"
                                              : nullptr;
    if (missing) {
        Engine::Runtime::Current().Fail(std::string("MainManager on '") + gameObject().Name() + "' has no " + missing +
                                        "; is the manager scene loaded?");
        return;
    }
    // Set before the work starts, so a failed start is not repeated by a later call, while the
    // early return above leaves it false and allows another try.
    initialized = true;
    try {
        eventManager = std::make_unique<Events::EventManager>();
        // Comes before the other managers so that they find a working bus, and so that the bus's
        // own clean-up is the first listener of LevelFinish and LevelRestart.
        eventManager->Initialize();
        Engine::Log::Info("Initialized EventManager");
        // Throws on a repeated key, in which case neither the game manager nor the loader scene is
        // started.
        assetManager->Initialize();
        Engine::Log::Info("Initialized AssetManager");
        gameManager->Initialize();
        Engine::Log::Info("Initialized GameManager");
        Engine::SceneManager::LoadScene("LevelLoaderScene", Engine::LoadSceneMode::Additive);
    } catch (const std::exception& e) {
        // Without its managers the game cannot run; at start-up this ends the program.
        Engine::Runtime::Current().Fail(std::string("Manager initialisation failed: ") + e.what());
    }
}

void MainManager::UnloadScene(const std::string& sceneName) { StartRoutine(UnloadSceneRoutine(sceneName)); }

// Takes the name by value: the coroutine keeps its own copy through the one-second wait, when the
// caller's string may be gone.
Engine::Routine MainManager::UnloadSceneRoutine(std::string sceneName) {
    co_await Engine::WaitForSeconds{1.0f};
    Engine::SceneManager::UnloadScene(sceneName);
}

} // namespace Orvo::Managers
