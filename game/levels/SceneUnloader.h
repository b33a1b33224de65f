#pragma once
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"

namespace Orvo::Managers::Scene {

// Start-up clean-up: clears every scene but the empty scene and the manager scene, makes sure the
// manager scene is loaded, initialises the main manager and then unloads the empty scene.
class SceneUnloader : public Engine::Component {
public:
    void Start() override;

private:
    Engine::Routine CleanUp();
};

} // namespace Orvo::Managers::Scene
