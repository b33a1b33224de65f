#include "game/levels/LevelManager.h"

#include "engine/core/Context.h"
#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/FieldVisitor.h"
#include "engine/files/JsonFile.h"
#include "engine/files/Prefab.h"
#include "engine/prefs/Preferences.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/core/EventArgs.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelPrefab.h"
#include "game/levels/SceneUnloader.h"

namespace Orvo::Managers {

using Engine::Preferences;

namespace {

// The first of `types` that the objects (a scene's, or a template's root) carry, on themselves,
// their children or the templates they copy; "" for none. A template that cannot be read is left
// for the scene's own load to report.
std::string FindComponent(const nlohmann::json& objects, const std::vector<std::string>& types, int depth) {
    if (depth > 64 || !objects.is_array()) return "";
    for (const nlohmann::json& o : objects) {
        if (!o.is_object()) continue;
        if (auto list = o.find("components"); list != o.end() && list->is_array())
            for (const nlohmann::json& c : *list)
                for (const std::string& type : types)
                    if (c.is_object() && c.contains("type") && c["type"] == type) return type;
        if (auto children = o.find("children"); children != o.end())
            if (std::string found = FindComponent(*children, types, depth + 1); !found.empty()) return found;
        if (auto prefab = o.find("prefab"); prefab != o.end() && prefab->is_string()) {
            try {
                auto* assets = Engine::Context::Current().Get<Engine::AssetDatabase>();
                if (const Engine::Prefab* copied = assets ? assets->Load<Engine::Prefab>(*prefab) : nullptr)
                    if (std::string found =
                            FindComponent(nlohmann::json::array({copied->data()}), types, depth + 1);
                        !found.empty())
                        return found;
            } catch (const Engine::FileError&) {
            }
        }
    }
    return "";
}

} // namespace

// levelId, levelList and levelLoader are left out: they are set again on each run.
void LevelManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("levelType", levelType);
    v.Field("levelPrefabs", levelPrefabs);
    v.Field("prefabLevelScene", prefabLevelScene);
    v.Field("scenes", scenes);
    v.Field("useManagerSceneLightingSettings", useManagerSceneLightingSettings);
    v.Field("isRandomAfterFinish", isRandomAfterFinish);
    v.Field("loopStartIndex", loopStartIndex);
}

void LevelManager::OnLoaded() {
    // Progress is shown and advanced one past what is stored; a value past this, or below the first
    // level, could only come from a damaged or edited store and reads as no progress.
    Preferences::LimitInt("Level", 0, kMaxLevel);
    // A catalogue that cannot choose a level would fail on the first load, far from its cause.
    if (levelType == LevelTypes::None)
        throw Engine::FileError(path(), "", "levelType",
                                "the catalogue needs levels of type Scene or Prefab");
    int n = LevelCount();
    if (n == 0)
        throw Engine::FileError(path(), "", levelType == LevelTypes::Scene ? "scenes" : "levelPrefabs",
                                "the level catalogue is empty");
    if (loopStartIndex < 0 || loopStartIndex >= n)
        throw Engine::FileError(path(), "", "loopStartIndex",
                                "must be at least 0 and below the level count " + std::to_string(n) +
                                    ", is " + std::to_string(loopStartIndex));
    if (levelType == LevelTypes::Prefab && prefabLevelScene.ScenePath().empty())
        throw Engine::FileError(path(), "", "prefabLevelScene", "template levels need a holder scene");
    // A level that names no scene of the build would only fail when its turn comes, and a run that
    // loads no level would look like a success; every one is checked here, at start-up.
    auto requireScene = [&](const Orvo::Utility::SceneReference& scene, const std::string& field) {
        if (Engine::SceneManager::Current().ResolveBuildPath(scene.ScenePath()).empty())
            throw Engine::FileError(path(), "", field, "no scene '" + scene.ScenePath() + "' in the build");
    };
    // A scene that runs the game's own start-up or level flow (the empty start-up scene, whose
    // clean-up unloads everything) is no level: loaded as one, it leaves an empty screen for ever.
    // A scene that cannot be read is left for its own load, which reports it and moves on.
    const std::vector<std::string> flow = {Engine::ShortTypeName(typeid(Scene::SceneUnloader)),
                                           Engine::ShortTypeName(typeid(MainManager)),
                                           Engine::ShortTypeName(typeid(Scene::LevelLoader))};
    auto requireLevel = [&](const Orvo::Utility::SceneReference& scene, const std::string& field) {
        const Engine::SceneManager& manager = Engine::SceneManager::Current();
        const std::string& build = manager.ResolveBuildPath(scene.ScenePath());
        nlohmann::json data;
        try {
            data = Engine::JsonFile::Read(manager.BuildFile(build), build + ".json");
        } catch (const Engine::FileError&) {
            return;
        }
        if (!data.is_object()) return;
        if (const std::string found = FindComponent(data.value("objects", nlohmann::json()), flow, 0);
            !found.empty())
            throw Engine::FileError(path(), "", field,
                                    "the scene '" + scene.ScenePath() +
                                        "' is no level: it holds the game's " + found +
                                        ", not a level to play");
    };
    if (levelType == LevelTypes::Scene)
        for (size_t i = 0; i < scenes.size(); ++i) {
            const std::string field = "scenes[" + std::to_string(i) + "].scenePath";
            requireScene(scenes[i], field);
            requireLevel(scenes[i], field);
        }
    else
        requireScene(prefabLevelScene, "prefabLevelScene.scenePath");
}

int LevelManager::LevelCount() const {
    switch (levelType) {
    case LevelTypes::Scene: return static_cast<int>(scenes.size());
    case LevelTypes::Prefab: return static_cast<int>(levelPrefabs.size());
    default: return 0;
    }
}

// Wraps twice: progress over the play order, then the entry over the catalogue, in case the stored
// order names more levels than there are now. With the order [2,3,4], progress 7 takes entry 7 % 3
// = 1, which is 3; a catalogue of 5 gives 3, one of 3 gives 0. Progress must not be negative.
int LevelManager::LevelIndexFor(int progress) const {
    int count = static_cast<int>(levelList.levels.size());
    int n = LevelCount();
    if (count == 0 || n == 0) return 0;
    int k = levelList.levels[static_cast<size_t>(progress % count)];
    return k % n;
}

// "Scenes/Level1.scene" becomes "Level1". Without a slash rfind gives npos, and npos + 1 is 0, so
// the whole text is the leaf; without a dot nothing is cut off.
std::string LevelManager::NameFromPath(const std::string& buildPath) {
    std::string leaf = buildPath.substr(buildPath.rfind('/') + 1);
    return leaf.substr(0, leaf.rfind('.'));
}

// Catalogue order, saved at once because GameManager::LevelSuccess reads the list's length from
// Preferences to find the end of a pass.
void LevelManager::CreateLevelList() {
    levelList.levels.clear();
    for (int i = 0; i < LevelCount(); ++i)
        levelList.levels.push_back(i);
    Preferences::SetString("LevelList", levelList.ToJson());
}

void LevelManager::Initialize() {
    levelId = Preferences::GetInt("Level", 0);
    std::optional<Scene::LevelList> stored;
    if (Preferences::HasKey("LevelList")) {
        stored = Scene::LevelList::FromJson(Preferences::GetString("LevelList"));
        if (!stored) Engine::Log::Warning("Stored LevelList is not a valid play order; making it again");
    }
    if (stored && !stored->levels.empty()) {
        levelList = *stored;
        int n = LevelCount();
        // A length that differs is normal after the first pass, when GameManager has dropped the
        // tutorial levels. With 10 levels, a list of 8 is kept at progress 12 but made again at
        // progress 4.
        if (static_cast<int>(levelList.levels.size()) != n && levelId < n) CreateLevelList();
    } else {
        if (!stored) Engine::Log::Info("Create level List");
        CreateLevelList();
    }
    LoadLevel();
}

void LevelManager::LoadLevel() {
    levelLoader = Engine::Ref<Scene::LevelLoader>(Engine::Objects::FindObjectOfType<Scene::LevelLoader>());
    MainManager* main = MainManager::Instance();
    int chosen = LevelIndexFor(levelId);
    // A level whose scene failed to load this run is passed over as it was the first time.
    for (int step = 1; levelType == LevelTypes::Scene && unplayable.count(chosen) && step <= LevelCount() &&
                       levelId < kMaxLevel;
         ++step) {
        ++levelId;
        Preferences::SetInt("Level", levelId);
        chosen = LevelIndexFor(levelId);
    }
    if (levelType == LevelTypes::Scene) {
        if (!main->LastLoadedScene().empty()) Engine::SceneManager::UnloadSceneAsync(main->LastLoadedScene());
        LoadScene(chosen);
    } else {
        if (main->LastLoadedScenePrefab()) {
            Engine::SceneManager::UnloadScene(NameFromPath(prefabLevelScene.ScenePath()));
            Engine::Objects::Destroy(main->LastLoadedScenePrefab());
        }
        levelLoader->LoadLevel(prefabLevelScene, Engine::LoadSceneMode::Additive,
                               [this] { CompletePrefabLevel(); });
    }
    levelLoader->UnloadLevel();
}

void LevelManager::LoadScene(int index) {
    const auto& scene = scenes[static_cast<size_t>(index)];
    loadingIndex = index;
    MainManager::Instance()->SetLastLoadedScene(scene.ScenePath());
    levelLoader->LoadLevel(scene, Engine::LoadSceneMode::Additive, [this] { CompleteSceneLevel(); });
}

void LevelManager::LevelFailedToLoad(const std::string& scenePath, const std::string& error) {
    if (levelType != LevelTypes::Scene || !levelLoader || loadingIndex < 0) return;
    unplayable.insert(loadingIndex);
    MainManager::Instance()->SetLastLoadedScene("");
    for (int step = 1; step <= LevelCount() && levelId + step <= kMaxLevel; ++step) {
        const int next = LevelIndexFor(levelId + step);
        if (unplayable.count(next)) continue;
        // The load's own error is already in the log; this says what the game does about it.
        Engine::Log::Warning("Level scene " + scenePath + " did not load; moving on to " +
                             scenes[static_cast<size_t>(next)].ScenePath());
        levelId += step;
        Preferences::SetInt("Level", levelId);
        LoadScene(next);
        return;
    }
    Engine::Runtime::Current().Fail("Level scene " + scenePath + " did not load: " + error +
                                    "; no level of " + path() + " is left that loads");
}

void LevelManager::CompleteSceneLevel() {
    // Lives on the stack: a listener must not keep the pointer.
    Events::LevelLoadedArgs args(loopStartIndex, LevelCount(), isRandomAfterFinish, true,
                                 useManagerSceneLightingSettings);
    MainManager::Instance()->EventManager()->InvokeEvent(EventTypes::LevelLoaded, &args);
}

void LevelManager::CompletePrefabLevel() {
    // Runs before Instantiate, so the new level is not destroyed along with the ones already
    // there.
    for (auto* level : Engine::Objects::FindObjectsOfType<Scene::LevelPrefab>()) {
        // Disposed while it still exists: once destroyed, its memory is gone.
        level->Dispose();
        Engine::Objects::DestroyImmediate(&level->gameObject());
    }
    MainManager* main = MainManager::Instance();
    auto* instance = Engine::Objects::Instantiate(*levelPrefabs[static_cast<size_t>(LevelIndexFor(levelId))]);
    main->SetLastLoadedScenePrefab(instance);
    main->SetLastLoadedScene(prefabLevelScene.ScenePath());
    Engine::SceneManager::MoveGameObjectToScene(
        instance, Engine::SceneManager::GetSceneByName(NameFromPath(prefabLevelScene.ScenePath())));
    Events::LevelLoadedArgs args(loopStartIndex, LevelCount(), isRandomAfterFinish, false,
                                 useManagerSceneLightingSettings);
    main->EventManager()->InvokeEvent(EventTypes::LevelLoaded, &args);
}

} // namespace Orvo::Managers
