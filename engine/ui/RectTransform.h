#pragma once
#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Rect.h"
#include "engine/scene/Component.h"

namespace Engine {

class Canvas;

// The layout of a UI object, beside its Transform. The object's rectangle is placed inside the
// parent's: `anchorMin`/`anchorMax` are fractions of the parent rect (equal anchors pin a point,
// different ones stretch), `sizeDelta` is what the rect adds to the span between the anchors, and
// `anchoredPosition` moves the `pivot` away from its anchor point. Units are canvas units; the
// object's Transform local scale scales the rect (and its children) about the pivot, so scale
// tweens on UI work, while rotation is ignored.
class RectTransform final : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0};
    glm::vec2 sizeDelta{100};

    // The rect in this object's own units, relative to its pivot.
    Rect rect() const;
    // Corners in screen pixels, origin bottom-left: lower-left, upper-left, upper-right,
    // lower-right. An overlay canvas's world is the screen.
    void GetWorldCorners(std::array<glm::vec3, 4>& corners) const;
    Rect ScreenRect() const;
    // Sets sizeDelta so the rect is `size` long on that axis with the anchors as they are.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The canvas this rect is laid out in: the nearest one above (or on) its object.
    Canvas* canvas() const;

    void VisitFields(FieldVisitor& v) override;

private:
    // Where a rect sits: its local rect and the map from its local units to canvas units, plus
    // the canvas's pixels per unit.
    struct Frame {
        Rect local;
        glm::vec2 offset{0};
        glm::vec2 scale{1};
        float pixelsPerUnit = 1;
    };
    Frame ComputeFrame() const;
    static Frame CanvasFrame(const Canvas& canvas, glm::vec2 pivot);
    // The frame children of `go` are laid out in; the screen at one pixel per unit when no
    // canvas is above.
    static Frame ParentFrame(const GameObject& go);
};

} // namespace Engine
