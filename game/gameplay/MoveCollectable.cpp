/*
 * Flies a HUD icon to a target in screen pixels and pays its value when it lands. MoveToTarget
 * starts a grow tween and a move tween; the move tween reads and writes the icon's place through
 * ScreenPosition and SetScreenPosition, and its completion calls Land. The inFlight flag ties each
 * pending value to a single payment.
 */
#include "game/gameplay/MoveCollectable.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "game/economy/Money.h"

namespace Orvo::Tidewick {
namespace {

constexpr float kGrowTime = 0.1f;
constexpr float kFlightTime = 0.5f;

// The pivot is a fraction of the rectangle: 0.5 on a 40 pixel width starting at x 100 gives 120.
glm::vec2 PivotOnScreen(const Engine::RectTransform& rect) {
    Engine::Rect r = rect.ScreenRect();
    return r.position + rect.pivot * r.size;
}

} // namespace

glm::vec2 MoveCollectable::ScreenPointOf(const Engine::Transform& target) {
    if (auto* rect = target.GetComponent<Engine::RectTransform>()) return PivotOnScreen(*rect);
    if (auto* camera = Engine::Camera::main())
        return glm::vec2(camera->WorldToScreenPoint(target.position()));
    // With no main camera the world x and y stand in for pixels.
    return glm::vec2(target.position());
}

glm::vec2 MoveCollectable::ScreenPosition() const { return ScreenPointOf(transform()); }

void MoveCollectable::SetScreenPosition(glm::vec2 screen) {
    auto* rect = GetComponent<Engine::RectTransform>();
    if (!rect) {
        transform().SetPosition(glm::vec3(screen, 0));
        return;
    }
    // The anchored position is in the parent's canvas units: measure how far one unit moves the
    // pivot on screen and solve for the pixel asked for.
    rect->anchoredPosition = glm::vec2(0);
    glm::vec2 origin = PivotOnScreen(*rect);
    rect->anchoredPosition = glm::vec2(1);
    glm::vec2 perUnit = PivotOnScreen(*rect) - origin;
    // With the origin at 100 and 2 pixels per unit, pixel 300 gives (300 - 100) / 2 = 100 units.
    // An axis on which a unit moves nothing stays at 0 instead of dividing by zero.
    rect->anchoredPosition = glm::vec2(perUnit.x != 0 ? (screen.x - origin.x) / perUnit.x : 0,
                                       perUnit.y != 0 ? (screen.y - origin.y) / perUnit.y : 0);
}

void MoveCollectable::MoveToTarget(Engine::Transform& target, float delayAppend, int appendValue) {
    // Sent off again before it landed: the first flight's value is paid now rather than lost.
    if (inFlight) {
        moveTween.Kill(false);
        Managers::Currencies::PayMoney(pendingValue);
    }
    scaleTween.Kill(false);
    inFlight = true;
    pendingValue = appendValue;

    // Growth ignores delayAppend: with a delay of 0.2 the icon is grown after 0.1 s but lands
    // after 0.7 s.
    scaleTween = Engine::Tweens::Scale(transform(), glm::vec3(1), kGrowTime)
                     .SetUpdate(Engine::TweenUpdate::Physics)
                     .SetEase(Engine::Ease::InOutSine);

    // Sampled once, before the delay, so a target that moves later is not followed.
    const glm::vec2 end = ScreenPointOf(target);
    Engine::Ref<MoveCollectable> self(this);
    moveTween =
        Engine::Tweens::To([self] { return self ? glm::vec3(self->ScreenPosition(), 0) : glm::vec3(0); },
                           [self](const glm::vec3& p) {
                               if (self) self->SetScreenPosition(glm::vec2(p));
                           },
                           glm::vec3(end, 0), kFlightTime)
            .SetDelay(delayAppend)
            .SetUpdate(Engine::TweenUpdate::Physics)
            .SetEase(Engine::Ease::InOutSine)
            .SetLink(this)
            .OnComplete([self] {
                if (self) self->Land();
            });
}

void MoveCollectable::Land() {
    // A landing without a flight pays nothing.
    if (!inFlight) return;
    inFlight = false;
    Managers::Currencies::PayMoney(pendingValue);
    gameObject().SetActive(false);
}

} // namespace Orvo::Tidewick
