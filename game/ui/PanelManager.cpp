#include "game/ui/PanelManager.h"

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"

namespace Orvo::Managers::Menu {

void PanelManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("appearTime", appearTime);
    v.Field("disappearTime", disappearTime);
}

void PanelManager::Initialize() {
    canvasGroup = Engine::Ref<Engine::CanvasGroup>(GetComponent<Engine::CanvasGroup>());
}

void PanelManager::Appear(Events::EventArgs*) { Restart(AppearRoutine()); }

void PanelManager::Disappear() { Restart(DisappearRoutine()); }

void PanelManager::Restart(Engine::Routine routine) {
    if (appearDisappearCoroutine) StopRoutine(appearDisappearCoroutine);
    appearDisappearCoroutine = StartRoutine(std::move(routine));
}

namespace {
// A fade time of zero (or less) means "at once"; dividing by it would give NaN on a frame of zero
// length and leave the panel stuck half faded.
float Step(float seconds) { return seconds > 0 ? Engine::Time::deltaTime() / seconds : 1.0f; }
} // namespace

Engine::Routine PanelManager::AppearRoutine() {
    while (canvasGroup->alpha() < 1) {
        canvasGroup->SetAlpha(canvasGroup->alpha() + Step(appearTime));
        co_await Engine::WaitForEndOfFrame{};
    }
    canvasGroup->blocksRaycasts = true;
    canvasGroup->interactable = true;
}

Engine::Routine PanelManager::DisappearRoutine() {
    while (canvasGroup->alpha() > 0) {
        canvasGroup->SetAlpha(canvasGroup->alpha() - Step(disappearTime));
        co_await Engine::WaitForEndOfFrame{};
    }
    canvasGroup->blocksRaycasts = false;
    canvasGroup->interactable = false;
}

} // namespace Orvo::Managers::Menu
