#include "game/core/InputManager.h"

#include "engine/core/Screen.h"
#include "engine/files/FieldVisitor.h"
#include "engine/timers/Observable.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/core/PointerFrame.h"

namespace Orvo::Managers {

using Events::EventListener;
using Events::EventRunner;

void InputManager::VisitFields(Engine::FieldVisitor& v) {
    OrvoMonoBehaviour::VisitFields(v);
    v.Field("sensitivity", sensitivity);
}

void InputManager::OnSceneLoadComplete() {
    // The editor value stays as it is: a manager that outlives its level is set up again at every
    // load, and dividing the field itself would shrink the drag each time.
    int width = Engine::Screen::width();
    pixelSensitivity = width > 0 ? sensitivity / static_cast<float>(width) : 0.f;

    auto* bus = MainManager::Instance()->EventManager();
    bus->Register(EventTypes::LevelFinish, EventListener::Of<&InputManager::OnLevelRestart>(this), true);
    bus->Register(EventTypes::LevelRestart, EventListener::Of<&InputManager::OnLevelRestart>(this), true);

    // A second set-up within one level must not leave two handlers reading the pointer; and a
    // manager destroyed with its level takes its handler with it.
    updateRX.Dispose();
    updateRX = Engine::Observable::EveryUpdate().TakeUntilDestroy(this).Subscribe(
        [this](int64_t frame) { UpdateHandler(frame); });
}

void InputManager::OnLevelRestart(Events::EventArgs*) {
    if (updateRX) updateRX.Dispose();
}

void InputManager::UpdateHandler(int64_t) {
    const PointerFrame& pointer = PointerFrame::Current();
    const glm::vec3 p = pointer.position;
    if (pointer.pressed) {
        lastMousePosition = p;
        pointerActive = true;
        Events::Vector3Args start(p);
        EventRunner::HoldStart(&start);
    } else if (pointer.released) {
        pointerActive = false;
        Events::Vector3Args finish(p);
        EventRunner::HoldFinish(&finish);
    }
    if (pointerActive) {
        axisArgs.x = pixelSensitivity * (p.x - lastMousePosition.x);
        axisArgs.y = pixelSensitivity * (p.y - lastMousePosition.y);
        EventRunner::Stationary(&axisArgs);
    }
    lastMousePosition = p;
}

void InputManager::DeactivateInput() {
    axisArgs.Reset();
    pointerActive = false;
}

} // namespace Orvo::Managers
