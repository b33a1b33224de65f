#include "game/ui/TutorialController.h"

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "game/core/PointerFrame.h"

namespace Orvo::Tidewick {

void TutorialController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("TutorialGameObject", TutorialGameObject);
}

// Only the edges change the hint, so a finger held across activation leaves it as it was until
// the finger lifts.
void TutorialController::Update() {
    if (Managers::PointerFrame::Current().held) {
        if (openTutorial) {
            openTutorial = false;
            if (TutorialGameObject) TutorialGameObject->gameObject().SetActive(false);
        }
    } else if (!openTutorial) {
        openTutorial = true;
        if (TutorialGameObject) TutorialGameObject->gameObject().SetActive(true);
    }
}

} // namespace Orvo::Tidewick
