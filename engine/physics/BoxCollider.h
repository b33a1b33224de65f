/*
 * A box-shaped collider: size_ is the full edge length before scaling, and Measure turns it into
 * the scaled shape.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace Engine {

class BoxCollider : public Collider {
public:
    BoxCollider() { kind_ = ShapeKind::Box; }
    glm::vec3 size() const { return size_; }
    void SetSize(const glm::vec3& size);

    void VisitFields(FieldVisitor& v) override;

protected:
    void Measure(const glm::vec3& scale) override;

private:
    glm::vec3 size_{1};
};

} // namespace Engine
