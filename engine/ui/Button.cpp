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

// The click's calls are loaded by now; their copies' room is made here, with the UI.
void Button::Awake() { onClick.MakeRoom(); }

void Button::VisitFields(FieldVisitor& v) {
    v.Field("interactable", interactable);
    v.Field("onClick", onClick.persistentCalls);
}

} // namespace Engine
