#pragma once
#include <glm/common.hpp>
#include <glm/vec2.hpp>

namespace Engine {

// An axis-aligned rectangle: `position` is its lower-left corner (y grows upwards, like screen
// pixels from the input layer).
struct Rect {
    glm::vec2 position{0};
    glm::vec2 size{0};

    static Rect MinMax(glm::vec2 a, glm::vec2 b) {
        glm::vec2 lo = glm::min(a, b);
        return {lo, glm::max(a, b) - lo};
    }

    glm::vec2 min() const { return position; }
    glm::vec2 max() const { return position + size; }
    glm::vec2 center() const { return position + size * 0.5f; }
    float width() const { return size.x; }
    float height() const { return size.y; }
    // Half-open, so a point on the edge between two adjacent rects belongs to only one.
    bool Contains(glm::vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < max().x && p.y < max().y;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Engine
