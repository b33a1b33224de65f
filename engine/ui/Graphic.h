#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

namespace Engine {

class Canvas;
class RectTransform;

// Something a canvas draws inside its object's RectTransform. A graphic without a RectTransform
// has no place on screen: it neither draws nor takes pointers.
class Graphic : public Component {
public:
    glm::vec4 color{1};
    // Whether pointers stop here: a decorative graphic lets them through to what lies below.
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // The colour to draw: `color` with its alpha faded by the canvas groups above.
    glm::vec4 EffectiveColor() const;
    // Whether a screen pixel falls inside this graphic's rect.
    bool Contains(glm::vec2 screenPixel) const;

    void VisitFields(FieldVisitor& v) override;
};

} // namespace Engine
