#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRaycast.h"

namespace Engine {
namespace {
struct HeldButton {
    int pointerId;
    Ref<Button> button;
};

// The running engine's held buttons, one per pointer. A Ref, so a button destroyed while held
// reads empty instead of dangling. A few fingers at most, kept in a list whose storage stays from
// one press to the next.
struct HeldButtons {
    static constexpr size_t kFingers = 10;
    HeldButtons() { byPointer.reserve(kFingers); }
    std::vector<HeldButton> byPointer;
};

std::vector<HeldButton>& presses() { return Context::Current().State<HeldButtons>().byPointer; }

std::vector<HeldButton>::iterator Find(int pointerId) {
    return std::find_if(presses().begin(), presses().end(),
                        [&](const HeldButton& held) { return held.pointerId == pointerId; });
}
} // namespace

void UiEventSystem::PointerDown(glm::vec2 screenPixel, int pointerId) {
    Ref<Button> button(UiRaycast::ButtonAt(screenPixel));
    if (auto it = Find(pointerId); it != presses().end())
        it->button = std::move(button);
    else
        presses().push_back({pointerId, std::move(button)});
}

Button* UiEventSystem::PointerUp(glm::vec2 screenPixel, int pointerId) {
    auto it = Find(pointerId);
    if (it == presses().end()) return nullptr;
    Button* pressed = it->button.Get();
    presses().erase(it);
    if (!pressed || UiRaycast::ButtonAt(screenPixel) != pressed) return nullptr;
    return pressed->Click() ? pressed : nullptr;
}

Button* UiEventSystem::Pressed(int pointerId) {
    auto it = Find(pointerId);
    return it == presses().end() ? nullptr : it->button.Get();
}

void UiEventSystem::CancelAll() { presses().clear(); }

void UiEventSystem::MakeRoom() { presses(); }

} // namespace Engine
