#pragma once
#include <glm/vec3.hpp>

#include "engine/timers/Subscription.h"
#include "game/core/EventArgs.h"
#include "game/core/OrvoMonoBehaviour.h"

namespace Orvo::Managers {

// Turns the primary pointer into bus events for one level at a time: hold start when it goes
// down, hold finish when it goes up, and every frame while it is held the scaled movement of
// that frame on the stationary chain. Set up at each level's ordered initialisation, stopped at
// the level's end.
class InputManager : public Game::OrvoMonoBehaviour {
public:
    // Movement scale per screen width, as the designers set it.
    float sensitivity = 1;

    void OnSceneLoadComplete() override;
    void DeactivateInput();

    bool PointerActive() const { return pointerActive; }
    Events::Vector3Args& AxisArgs() { return axisArgs; }
    // Movement scale per pixel on this screen, derived afresh at every set-up.
    float EffectiveSensitivity() const { return pixelSensitivity; }
    bool IsRunning() const { return static_cast<bool>(updateRX) && !updateRX.IsDisposed(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void OnLevelRestart(Events::EventArgs* args);
    void UpdateHandler(int64_t frame);

    float pixelSensitivity = 0;
    glm::vec3 lastMousePosition{0};
    bool pointerActive = false;
    Events::Vector3Args axisArgs;
    Engine::Subscription updateRX;
};

} // namespace Orvo::Managers
