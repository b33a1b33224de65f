/*
 * Sizes a sphere collider from its radius and the scale it is given.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/files/FieldVisitor.h"

namespace Engine {

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void SphereCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("radius", radius_);
}

void SphereCollider::Measure(const glm::vec3& scale) {
    kind_ = ShapeKind::Sphere;
    float s = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    // Radius 0.5 at scale (1, -3, 2) gives 1.5; the signs of radius and scale don't matter.
    dims_ = glm::vec3(std::abs(radius_) * s, 0, 0);
}

} // namespace Engine
