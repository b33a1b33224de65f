/*
 * Holds a box's size and turns it into scaled half extents.
 */
#include "engine/physics/BoxCollider.h"

#include <glm/common.hpp>

#include "engine/files/FieldVisitor.h"

namespace Engine {

void BoxCollider::SetSize(const glm::vec3& size) {
    size_ = size;
    ShapeChanged();
}

void BoxCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("size", size_);
}

void BoxCollider::Measure(const glm::vec3& scale) {
    kind_ = ShapeKind::Box;
    // A mirrored scale still gives positive extents: size 2 at scale -3 becomes 3.
    dims_ = glm::abs(size_ * scale) * 0.5f;
}

} // namespace Engine
