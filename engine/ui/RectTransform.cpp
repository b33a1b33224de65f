/*
 * Works out UI layout on demand. A query climbs to the nearest RectTransform or Canvas above,
 * recursing until a canvas or the bare screen gives a frame, then builds each child frame from its
 * parent's. A frame holds the rect around its pivot, the pivot's offset and the scale in canvas
 * units, and the pixels per unit.
 */
#include "engine/ui/RectTransform.h"

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace Engine {

RectTransform::Frame RectTransform::CanvasFrame(const Canvas& canvas, glm::vec2 pivot) {
    Frame f;
    glm::vec2 size = canvas.size();
    f.local = {-pivot * size, size};
    // The canvas's lower-left corner is canvas-unit zero whatever its pivot.
    f.offset = pivot * size;
    f.pixelsPerUnit = canvas.scaleFactor();
    return f;
}

// Objects with neither component are stepped over, so their scale does not count. RectTransform is
// tested first, so a canvas that has one is measured around its own pivot.
RectTransform::Frame RectTransform::ParentFrame(const GameObject& go) {
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) {
        const GameObject& above = t->gameObject();
        if (auto* rt = above.GetComponent<RectTransform>()) return rt->ComputeFrame();
        if (auto* canvas = above.GetComponent<Canvas>()) return CanvasFrame(*canvas, glm::vec2(0));
    }
    Frame screen;
    screen.local = {glm::vec2(0), Canvas::ScreenSize()};
    return screen;
}

RectTransform::Frame RectTransform::ComputeFrame() const {
    if (auto* own = gameObject().GetComponent<Canvas>()) return CanvasFrame(*own, pivot);
    Frame parent = ParentFrame(gameObject());
    glm::vec2 parentSize = parent.local.size;
    // Stretched anchors add to sizeDelta: in a parent 1000 wide, anchors 0 to 1 with sizeDelta -40
    // give 960.
    glm::vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
    glm::vec2 anchorPoint =
        parent.local.position + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot);
    glm::vec2 pivotInParent = anchorPoint + anchoredPosition;
    glm::vec3 localScale = transform().localScale();

    Frame f;
    f.local = {-pivot * size, size};
    // The pivot is placed with the parent's scale alone; the object's own scale only joins below,
    // so scaling leaves its pivot where it is.
    f.offset = parent.offset + parent.scale * pivotInParent;
    f.scale = parent.scale * glm::vec2(localScale.x, localScale.y);
    f.pixelsPerUnit = parent.pixelsPerUnit;
    return f;
}

Rect RectTransform::rect() const { return ComputeFrame().local; }

Rect RectTransform::ScreenRect() const {
    Frame f = ComputeFrame();
    // With offset 200, scale 2, local minimum -50 and 3 pixels per unit, this edge lands at (200 -
    // 100) * 3 = 300.
    glm::vec2 a = (f.offset + f.scale * f.local.min()) * f.pixelsPerUnit;
    glm::vec2 b = (f.offset + f.scale * f.local.max()) * f.pixelsPerUnit;
    return Rect::MinMax(a, b);
}

void RectTransform::GetWorldCorners(std::array<glm::vec3, 4>& corners) const {
    Rect r = ScreenRect();
    corners[0] = {r.min().x, r.min().y, 0};
    corners[1] = {r.min().x, r.max().y, 0};
    corners[2] = {r.max().x, r.max().y, 0};
    corners[3] = {r.max().x, r.min().y, 0};
}

// Solves ComputeFrame's size formula for sizeDelta: 300 wanted between anchors 0.25 and 0.75 of a
// 1000 parent stores -200. The pivot stays put, so the rect grows around it.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    float parentSize = ParentFrame(gameObject()).local.size[i];
    sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
}

Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void RectTransform::VisitFields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
}

} // namespace Engine
