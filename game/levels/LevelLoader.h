#pragma once
#include <functional>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneManager.h"
#include "game/levels/SceneReference.h"

namespace Orvo::Managers {
class LevelManager;
}

namespace Orvo::Managers::Scene {

// The component of the level-loader scene. Its creation starts a level; it loads the level scene
// and removes its own scene afterwards.
class LevelLoader : public Engine::Component {
public:
    Engine::Ref<LevelManager> levelManager;

    void Awake() override;
    void LoadLevel(const Orvo::Utility::SceneReference& levelScene, Engine::LoadSceneMode mode,
                   std::function<void()> callback);
    void UnloadLevel();

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Routine LoadRoutine(std::string path, Engine::LoadSceneMode mode, std::function<void()> callback);
    Engine::Routine UnloadRoutine();

    // Loads started and not yet completed. The loader scene waits for them before it goes, so a
    // level that takes longer than the one-second wait still gets its completion step.
    int loadsInFlight = 0;
};

} // namespace Orvo::Managers::Scene
