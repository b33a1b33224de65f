/*
 * Wraps the stored "Level" value over sceneNames and loads the scene of that name.
 */
#include "game/levels/SceneLoader.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/SceneManager.h"

namespace Orvo::Utility {

void SceneLoader::VisitFields(Engine::FieldVisitor& v) { v.Field("sceneNames", sceneNames); }

void SceneLoader::Start() {
    // An empty list has to stop here, or the modulo below would divide by zero.
    if (sceneNames.empty()) {
        Engine::Log::Error("SceneLoader has no scene names");
        return;
    }
    // Stays 0 without a stored level; with 3 names, level 7 gives index 1.
    size_t index = 0;
    if (Engine::Preferences::HasKey("Level")) {
        int level = Engine::Preferences::GetInt("Level");
        // A negative stored value would index before the list.
        if (level > 0) index = static_cast<size_t>(level) % sceneNames.size();
    }
    Engine::SceneManager::LoadScene(sceneNames[index], Engine::LoadSceneMode::Single);
}

} // namespace Orvo::Utility
