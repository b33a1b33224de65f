/*
 * Hands showing and hiding to the circle transition, using the panel's own times. Neither override
 * changes the object's active state; Close does that separately.
 */
#include "game/ui/LoadingPanel.h"

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"

namespace Orvo::Managers::Menu {

void LoadingPanel::VisitFields(Engine::FieldVisitor& v) {
    PanelManager::VisitFields(v);
    v.Field("looneyToons", looneyToons);
}

void LoadingPanel::Appear(Events::EventArgs* args) {
    // A null record also casts to null, which gives false below.
    auto* flag = dynamic_cast<Events::BoolArgs*>(args);
    looneyToons->CloseTheCircle(appearTime, flag && flag->value);
}

void LoadingPanel::Disappear() { looneyToons->OpenTheCircle(disappearTime); }

void LoadingPanel::Close() { gameObject().SetActive(false); }

} // namespace Orvo::Managers::Menu
