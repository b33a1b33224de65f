/*
 * Pays money out through HUD icons that fly to the wallet. Each call takes the first free icon,
 * places it over the world point and hands it the amount to credit. If there is no wallet target
 * or no free icon, the amount is paid immediately instead.
 */
#include "game/gameplay/CollectableController.h"

#include "engine/files/FieldVisitor.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/economy/Money.h"
#include "game/gameplay/SceneDataReport.h"

namespace Orvo::Tidewick {

void CollectableController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("targetTransform", targetTransform);
    v.Field("moveCollectables", moveCollectables);
}

void CollectableController::Awake() {
    if (!targetTransform)
        SceneDataReport::Warn(*this, "targetTransform",
                              "no wallet icon to fly to; payouts are credited at once");
    if (moveCollectables.empty())
        SceneDataReport::Warn(*this, "moveCollectables", "no money icons; payouts are credited at once");
}

void CollectableController::DollarCollect(const glm::vec3& targetPosition, float delayAppend,
                                          int appendValue) {
    MoveCollectable* icon = nullptr;
    // Without a target the search is skipped, so the null icon leads to the immediate payment
    // before targetTransform is dereferenced.
    if (targetTransform)
        for (auto& candidate : moveCollectables)
            if (candidate && candidate->IsFree()) {
                icon = candidate.Get();
                break;
            }
    // Every icon is in flight (a big object of value V needs V / 10 at once): the money is paid
    // without its flight rather than lost.
    if (!icon) {
        Managers::Currencies::PayMoney(appendValue);
        return;
    }

    glm::vec2 screen(0);
    // With no main camera the icon starts from screen point (0, 0).
    if (auto* camera = Engine::Camera::main()) screen = glm::vec2(camera->WorldToScreenPoint(targetPosition));
    icon->SetScreenPosition(screen);
    // Position and zero scale are set before activation, so the icon doesn't appear as its last
    // flight left it.
    icon->transform().SetLocalScale(glm::vec3(0));
    icon->gameObject().SetActive(true);
    icon->MoveToTarget(*targetTransform, delayAppend, appendValue);
}

} // namespace Orvo::Tidewick
