/*
 * Hands a label's own four fields to the visitor, after those of its Graphic base.
 */
#include "engine/ui/Text.h"

#include "engine/files/FieldVisitor.h"

namespace Engine {

void Text::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v.Field("text", text);
    v.Field("fontSize", fontSize);
    v.Field("alignment", alignment);
    v.Field("font", font);
}

} // namespace Engine
