#include "game/ui/FillImageFillPanel.h"

#include "engine/files/FieldVisitor.h"

namespace Orvo::Utility {

void FillImageFillPanel::VisitFields(Engine::FieldVisitor& v) {
    FillPanel::VisitFields(v);
    v.Field("fillMethod", fillMethod);
}

void FillImageFillPanel::SetFill(float fillAmount) {
    // A bar without a sensible full value shows empty rather than a NaN fraction.
    fillImage->SetFillAmount(maxValue > 0 ? fillAmount / maxValue : 0.f);
}

} // namespace Orvo::Utility
