#pragma once
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/files/Asset.h"
#include "engine/files/Prefab.h"
#include "game/levels/LevelList.h"
#include "game/levels/LevelTypes.h"
#include "game/levels/SceneReference.h"

namespace Orvo::Managers {

namespace Scene {
class LevelLoader;
}

// The level catalogue. Each load of the level-loader scene runs it once: it reads the stored
// progress, makes or repairs the play order and has the level loader bring the chosen level in.
class LevelManager : public Engine::DataAsset {
public:
    LevelTypes levelType = LevelTypes::Scene;
    std::vector<Engine::Ref<Engine::Prefab>> levelPrefabs;
    Orvo::Utility::SceneReference prefabLevelScene;
    std::vector<Orvo::Utility::SceneReference> scenes;
    bool useManagerSceneLightingSettings = true;

    void Initialize();
    void LoadLevel();
    // A level scene that did not load during play (a damaged or missing file): reported once, and
    // the next level of the play order that has not failed this run is loaded in its place, its
    // progress stored as the player's, so the game never sits on an empty screen. With no level
    // left that loads, the run ends with the failure.
    void LevelFailedToLoad(const std::string& scenePath, const std::string& error);

    int LevelId() const { return levelId; }
    LevelTypes LevelType() const { return levelType; }
    int LevelCount() const;
    const Scene::LevelList& PlayOrder() const { return levelList; }
    bool IsRandomAfterFinish() const { return isRandomAfterFinish; }
    int LoopStartIndex() const { return loopStartIndex; }
    // The catalogue index of the level that progress value L selects.
    int LevelIndexFor(int progress) const;

    static std::string NameFromPath(const std::string& buildPath);
    // The highest stored progress that is read: one more still fits an int.
    static constexpr int kMaxLevel = INT_MAX - 1;

    void VisitFields(Engine::FieldVisitor& v) override;
    void OnLoaded() override;

private:
    void CreateLevelList();
    void CompleteSceneLevel();
    void CompletePrefabLevel();
    void LoadScene(int index);

    bool isRandomAfterFinish = false;
    int loopStartIndex = 0;
    int levelId = 0;
    Scene::LevelList levelList;
    Engine::Ref<Scene::LevelLoader> levelLoader;
    // Catalogue indices of the scenes that failed to load this run.
    std::set<int> unplayable;
    int loadingIndex = -1;
};

} // namespace Orvo::Managers
