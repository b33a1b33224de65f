/*
 * Stores a box as centre and full size and works out its corners on each call.
 */
#pragma once
#include <glm/vec3.hpp>

namespace Engine {

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 center{0};
    glm::vec3 size{0};

    glm::vec3 extents() const { return size * 0.5f; }
    glm::vec3 min() const { return center - extents(); }
    glm::vec3 max() const { return center + extents(); }
    bool Contains(const glm::vec3& p) const {
        glm::vec3 lo = min(), hi = max();
        // Points on a face count as inside: center 1 and size 4 accept -1 to 3.
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
};

} // namespace Engine
