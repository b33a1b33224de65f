/*
 * Looks up the current InputSystem on each call and forwards to it, answering with false, zero or
 * no touches when there is none; only GetTouch throws instead.
 */
#include "engine/input/Input.h"

#include <stdexcept>

#include "engine/input/InputSystem.h"

namespace Engine {

bool Input::GetMouseButtonDown(int button) {
    auto* s = InputSystem::Current();
    return s && s->GetMouseButtonDown(button);
}

bool Input::GetMouseButton(int button) {
    auto* s = InputSystem::Current();
    return s && s->GetMouseButton(button);
}

bool Input::GetMouseButtonUp(int button) {
    auto* s = InputSystem::Current();
    return s && s->GetMouseButtonUp(button);
}

glm::vec3 Input::mousePosition() {
    auto* s = InputSystem::Current();
    return s ? s->mousePosition() : glm::vec3(0);
}

int Input::touchCount() {
    auto* s = InputSystem::Current();
    return s ? s->touchCount() : 0;
}

Touch Input::GetTouch(int index) {
    auto* s = InputSystem::Current();
    // No touch exists to return; a loop bounded by touchCount() never gets here, as that gives 0
    // without a system.
    if (!s) throw std::out_of_range("GetTouch: the engine has no input system");
    return s->GetTouch(index);
}

} // namespace Engine
