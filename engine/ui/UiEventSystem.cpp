#include "engine/ui/UiEventSystem.h"

#include <map>

#include "engine/core/Context.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRaycast.h"

namespace Engine {
namespace {
// The running engine's held buttons by pointer. A Ref, so a button destroyed while held reads
// empty instead of dangling.
struct HeldButtons {
    std::map<int, Ref<Button>> byPointer;
};

std::map<int, Ref<Button>>& presses() { return Context::Current().State<HeldButtons>().byPointer; }
} // namespace

void UiEventSystem::PointerDown(glm::vec2 screenPixel, int pointerId) {
    presses()[pointerId] = Ref<Button>(UiRaycast::ButtonAt(screenPixel));
}

Button* UiEventSystem::PointerUp(glm::vec2 screenPixel, int pointerId) {
    auto it = presses().find(pointerId);
    if (it == presses().end()) return nullptr;
    Button* pressed = it->second.Get();
    presses().erase(it);
    if (!pressed || UiRaycast::ButtonAt(screenPixel) != pressed) return nullptr;
    return pressed->Click() ? pressed : nullptr;
}

Button* UiEventSystem::Pressed(int pointerId) {
    auto it = presses().find(pointerId);
    return it == presses().end() ? nullptr : it->second.Get();
}

void UiEventSystem::CancelAll() { presses().clear(); }

} // namespace Engine
