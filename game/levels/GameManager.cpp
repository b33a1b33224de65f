/*
 * Reacts to four level events on the event bus. LevelLoaded stores the counts that came with the
 * event, sets the level up and ends by registering its round. LevelSuccess advances the stored
 * "Level" and, at the end of a pass, rewrites "LevelList". LevelRestart and LevelFinish load the
 * level-loader scene, whose LevelManager reads both values back, so a success has to be handled
 * before that scene loads for the next level to be chosen.
 */
#include "game/levels/GameManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/EditorGameSettings.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/core/OrvoMonoBehaviour.h"
#include "game/economy/UpgradePanel.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/GameFlowManager.h"
#include "game/levels/LevelManager.h"
#include "game/util/ListExtension.h"

namespace Orvo::Managers {

using Engine::Preferences;
using Events::EventListener;

void GameManager::VisitFields(Engine::FieldVisitor& v) { v.Field("UpgradePanel", UpgradePanel); }

void GameManager::Initialize() {
    auto* bus = MainManager::Instance()->EventManager();
    bus->Register(EventTypes::LevelRestart, EventListener::Of<&GameManager::LoadLevel>(this), false);
    bus->Register(EventTypes::LevelFinish, EventListener::Of<&GameManager::LoadLevel>(this), false);
    bus->Register(EventTypes::LevelSuccess, EventListener::Of<&GameManager::LevelSuccess>(this), false);
    bus->Register(EventTypes::LevelLoaded, EventListener::Of<&GameManager::LevelLoaded>(this), false);
}

void GameManager::LevelLoaded(Events::EventArgs* args) {
    MainManager* main = MainManager::Instance();
    // Arguments of another type give a null here: the counts and the shuffle flag keep their
    // earlier values and the rest of the set-up still runs.
    if (auto* loaded = dynamic_cast<Events::LevelLoadedArgs*>(args)) {
        if (!loaded->useManagerSceneLightSettings)
            Engine::SceneManager::SetActiveScene(
                Engine::SceneManager::GetSceneByPath(main->LastLoadedScene()));
        tutorialLevelCount = loaded->tutorialLevelCount;
        totalLevelCount = loaded->totalLevelCount;
        shuffle = loaded->shuffle;
    }
    // The stored value counts from 0, so 0 is logged as level 1.
    Engine::Log::Info("Level loaded: " + main->LastLoadedScene() + " (level " +
                      std::to_string(Engine::Preferences::GetInt("Level", 0) + 1) + ")");
    // The first level is in: from here on a broken file ends only its own load.
    Engine::Runtime::Current().EndStartup();
    Game::OrvoMonoBehaviour::Initialize();
    if (main->EditorGameSettings()->controllerType == ControllerType::None) Events::EventRunner::LevelStart();
    if (UpgradePanel) UpgradePanel->InitializeUpgrade();
    RegisterRound(main->LastLoadedScene());
}

// The registry of the scene just loaded, not one of a level scene still on its way out.
void GameManager::RegisterRound(const std::string& levelScenePath) {
    Tidewick::GameClassesReferences* found = nullptr;
    for (auto* references : Engine::Objects::FindObjectsOfType<Tidewick::GameClassesReferences>()) {
        // The first registry met is the fallback if none belongs to the level scene's path.
        if (!found) found = references;
        if (references->gameObject().scene() && references->gameObject().scene()->path() == levelScenePath) {
            found = references;
            break;
        }
    }
    if (found && found->GameFlowManager)
        found->GameFlowManager->RegisterGameFlowManager();
    else
        Engine::Log::Warning("Level scene " + levelScenePath +
                             " has no GameClassesReferences with a GameFlowManager: no round can start");
}

// Additive, so the scenes already open stay; LevelLoader::Awake in the new scene then starts the
// catalogue.
void GameManager::LoadLevel(Events::EventArgs*) {
    Engine::SceneManager::LoadScene("LevelLoaderScene", Engine::LoadSceneMode::Additive);
}

Scene::LevelList GameManager::CreateLevelList() const {
    Scene::LevelList list;
    for (int i = 0; i < totalLevelCount; ++i)
        list.levels.push_back(i);
    return list;
}

void GameManager::LevelSuccess(Events::EventArgs*) {
    // Progress stops at the last level the store holds (LevelManager::kMaxLevel) instead of
    // wrapping, or reading back as no progress at all.
    int level = std::min(Preferences::GetInt("Level", 0), LevelManager::kMaxLevel - 1) + 1;
    Preferences::SetInt("Level", level);
    auto stored = Scene::LevelList::FromJson(Preferences::GetString("LevelList"));
    // A missing, broken or empty list counts as 0, which must not reach the modulo below; the list
    // is then renewed only when level equals totalLevelCount.
    int count = stored ? static_cast<int>(stored->levels.size()) : 0;
    int remainder = count == 0 ? level - totalLevelCount : (level - totalLevelCount) % count;
    // With 10 levels, 2 of them tutorials, the first list holds 10 entries and is renewed when
    // level reaches 10. The new list holds 8, so the next renewal comes at 18, where (18 - 10) % 8
    // is 0.
    if (level == count || (level >= 1 && remainder == 0)) {
        Scene::LevelList renewed = CreateLevelList();
        // Tutorial levels are played in the first pass only: 10 levels with 2 tutorials leave
        // indexes 2 to 9. The min keeps the erase inside the list.
        int drop = std::min<int>(tutorialLevelCount, static_cast<int>(renewed.levels.size()));
        renewed.levels.erase(renewed.levels.begin(), renewed.levels.begin() + drop);
        if (shuffle) Orvo::Extensions::ListExtension::Shuffle(renewed.levels);
        Preferences::SetString("LevelList", renewed.ToJson());
    }
}

} // namespace Orvo::Managers
