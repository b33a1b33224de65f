#pragma once
#include "engine/physics/Collider.h"

namespace Engine {

class SphereCollider : public Collider {
public:
    SphereCollider() { kind_ = ShapeKind::Sphere; }
    float radius() const { return radius_; }
    void SetRadius(float radius);

    void VisitFields(FieldVisitor& v) override;

protected:
    // A sphere stays round: the largest scale axis sets its radius.
    void Measure(const glm::vec3& scale) override;

private:
    float radius_ = 0.5f;
};

} // namespace Engine
