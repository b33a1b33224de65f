#pragma once
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Renderer.h"

namespace Engine {

// A line through world-space points, drawn as a flat strip that always faces the camera, so a thin
// line reads the same from every side. The points are usually fed every frame by whatever the
// line follows (the fishing line copies its rope's particles here); between them the window draws
// a smooth curve rather than straight pieces, so a line of a few particles does not look kinked.
//
// Fields (scene files set them by these names):
//   "positions" (list of points): where the line passes, in order.
//   "width" (float, world units, default 0.05): across the strip.
//   "color" (colour, default white): multiplied by the material's "_Color".
//   "subdivisions" (int, default 4, held to 1 to 16): drawn pieces per span between two points.
class LineRenderer final : public Renderer {
public:
    static constexpr int kMaxSubdivisions = 16;

    float width = 0.05f;
    glm::vec4 color{1.f};
    int subdivisions = 4;

    const std::vector<glm::vec3>& positions() const { return positions_; }
    int positionCount() const { return static_cast<int>(positions_.size()); }
    void SetPositions(const std::vector<glm::vec3>& points) { positions_ = points; }
    void SetPosition(int index, const glm::vec3& point);
    // Keeps the first `count` points, or adds copies of the last one (the origin when empty).
    void SetPositionCount(int count);

    // The curve the window draws, into `out` (cleared first): a Catmull-Rom spline that passes
    // through every point, `subdivisions` pieces to a span. Fewer than two points draw nothing.
    void SmoothedPoints(std::vector<glm::vec3>& out) const;

    void VisitFields(FieldVisitor& v) override;

private:
    std::vector<glm::vec3> positions_;
};

} // namespace Engine
