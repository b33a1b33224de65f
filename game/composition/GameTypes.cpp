/*
 * Ties the type names written in data files to C++ classes, first the components, then the data
 * assets, then four group functions for the remaining areas of the game. Each string is the lookup
 * key, so renaming a class is harmless to existing files as long as its string stays the same.
 */
#include "game/composition/GameTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/composition/ManagerTypes.h"
#include "game/core/AssetManager.h"
#include "game/core/EditorGameSettings.h"
#include "game/core/MainManager.h"
#include "game/economy/PlayerPrefsManager.h"
#include "game/gameplay/GameplayTypes.h"
#include "game/levels/GameManager.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelManager.h"
#include "game/levels/LevelPrefab.h"
#include "game/levels/SceneLoader.h"
#include "game/levels/SceneUnloader.h"
#include "game/presentation/PresentationTypes.h"
#include "game/ui/MenuTypes.h"

namespace Orvo {

void RegisterGameTypes() {
    using Engine::TypeRegistry;

    // The one entry here that also exposes a method by name, so Initialize can be reached through
    // a string; once start-up has begun, a repeated call returns at once.
    TypeRegistry::Component<Managers::MainManager>("MainManager")
        .Method<&Managers::MainManager::Initialize>("Initialize");
    TypeRegistry::Component<Managers::GameManager>("GameManager");
    TypeRegistry::Component<Managers::Scene::LevelLoader>("LevelLoader");
    TypeRegistry::Component<Managers::Scene::LevelPrefab>("LevelPrefab");
    TypeRegistry::Component<Managers::Scene::SceneUnloader>("SceneUnloader");
    TypeRegistry::Component<Utility::SceneLoader>("SceneLoader");

    TypeRegistry::Asset<EditorGameSettings>("EditorGameSettings");
    TypeRegistry::Asset<AssetManager>("AssetManager");
    TypeRegistry::Asset<Managers::LevelManager>("LevelManager");
    TypeRegistry::Asset<Data::PlayerPrefsManager>("PlayerPrefsManager");

    RegisterManagerTypes();
    RegisterMenuTypes();
    RegisterGameplayTypes();
    RegisterPresentationTypes();
}

} // namespace Orvo
