#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace Orvo::Utility::Triangulator {

// Ear clipping of a simple polygon given as its outline, either way round. The triangles come
// out counter-clockwise, as indices into the given points.
class Triangulator {
public:
    explicit Triangulator(const std::vector<glm::vec2>& points);

    // Three indices per triangle; empty for fewer than three points. A polygon with no ear to cut
    // (its points in a line, or crossing itself) gives the triangles found before it stuck.
    std::vector<int32_t> Triangulate() const;

private:
    // Positive when the outline runs counter-clockwise.
    float Area() const;
    bool Snip(int u, int v, int w, int n, const std::vector<int>& V) const;
    // Points on an edge count as inside.
    static bool InsideTriangle(glm::vec2 A, glm::vec2 B, glm::vec2 C, glm::vec2 P);

    std::vector<glm::vec2> m_points;
};

} // namespace Orvo::Utility::Triangulator
