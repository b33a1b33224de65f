/*
 * Lends the input layer a UI hit test for as long as this system lives, and each frame passes
 * touches on in index order as presses and releases. Held buttons live in UiEventSystem, so a
 * press can span many frames.
 */
#include "engine/ui/UiInputSystem.h"

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRaycast.h"

namespace Engine {

UiInputSystem::UiInputSystem() {
    if (auto* input = InputSystem::Current())
        input->SetPointerOverUIQuery([](glm::vec2 p) { return UiRaycast::IsPointerOverUI(p); });
}

UiInputSystem::~UiInputSystem() {
    if (auto* input = InputSystem::Current()) input->SetPointerOverUIQuery({});
    UiEventSystem::CancelAll();
}

void UiInputSystem::BeginFrame() {
    // Runs after the input layer has built the frame's touches.
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        if (t.phase == TouchPhase::Began)
            UiEventSystem::PointerDown(t.position, t.fingerId);
        else if (t.phase == TouchPhase::Ended)
            UiEventSystem::PointerUp(t.position, t.fingerId);
        else if (t.phase == TouchPhase::Canceled)
            UiEventSystem::CancelAll();
    }
}

} // namespace Engine
