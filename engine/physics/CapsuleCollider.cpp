/*
 * Holds a capsule's radius, height and axis and reduces them to the scaled dimensions in dims_.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/files/FieldVisitor.h"

namespace Engine {

void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("radius", radius_);
    v.Field("height", height_);
    v.Field("direction", direction_);
}

void CapsuleCollider::Measure(const glm::vec3& scale) {
    kind_ = ShapeKind::Capsule;
    // VisitFields hands out direction_ without SetDirection's clamp, and an index past 2 would
    // overrun s.
    int axis = std::clamp(direction_, 0, 2);
    glm::vec3 s = glm::abs(scale);
    float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float r = std::abs(radius_) * across;
    // The caps take r off each end. Radius 0.5, height 2 along Y at scale (2, 3, 1) give r = 1 and
    // half = 3 - 1 = 2; a height below the diameter leaves a sphere.
    float half = std::max(0.f, std::abs(height_) * s[axis] * 0.5f - r);
    dims_ = glm::vec3(r, half, static_cast<float>(axis));
}

} // namespace Engine
