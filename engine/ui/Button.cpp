#include "engine/ui/Button.h"

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine {

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::Resolve(gameObject()).interactable;
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void Button::VisitFields(FieldVisitor& v) {
    v.Field("interactable", interactable);
    v.Field("onClick", onClick.persistentCalls);
}

} // namespace Engine
