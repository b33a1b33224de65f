/*
 * Answers what drawing and hit-testing ask of a graphic, looking up its rect, canvas and groups
 * afresh on each call.
 */
#include "engine/ui/Graphic.h"

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

glm::vec4 Graphic::EffectiveColor() const {
    glm::vec4 c = color;
    // Fades a copy, so `color` keeps its authored alpha: 0.8 under a group at 0.5 gives 0.4.
    c.a *= CanvasGroup::Resolve(gameObject()).alpha;
    return c;
}

bool Graphic::Contains(glm::vec2 screenPixel) const {
    RectTransform* rt = rectTransform();
    return rt && rt->ScreenRect().Contains(screenPixel);
}

void Graphic::VisitFields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

} // namespace Engine
