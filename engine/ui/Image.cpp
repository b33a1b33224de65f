#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/files/FieldVisitor.h"

namespace Engine {

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.f, 1.f); }

void Image::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v.Field("sprite", sprite);
    // "type" in a file names the component itself.
    v.Field("imageType", type);
    v.Field("fillMethod", fillMethod);
    v.Field("fillAmount", fillAmount_);
    // Files write the field directly; a fill past either end still draws as full or empty.
    SetFillAmount(fillAmount_);
    v.Field("preserveAspect", preserveAspect);
}

} // namespace Engine
