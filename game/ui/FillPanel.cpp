/*
 * Holds the image and full value for derived bars; the base SetFill draws nothing.
 */
#include "game/ui/FillPanel.h"

#include "engine/files/FieldVisitor.h"

namespace Orvo::Utility {

void FillPanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("fillImage", fillImage);
    v.Field("maxValue", maxValue);
}

void FillPanel::SetFill(float) {}

} // namespace Orvo::Utility
