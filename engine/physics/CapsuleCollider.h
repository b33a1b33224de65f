#pragma once
#include "engine/physics/Collider.h"

namespace Engine {

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() { kind_ = ShapeKind::Capsule; }
    float radius() const { return radius_; }
    void SetRadius(float radius);
    // End to end, caps included; never less than the diameter.
    float height() const { return height_; }
    void SetHeight(float height);
    // The local axis the capsule runs along: 0 = X, 1 = Y, 2 = Z.
    int direction() const { return direction_; }
    void SetDirection(int axis);

    void VisitFields(FieldVisitor& v) override;

protected:
    // The scale along the axis stretches the length; the larger of the other two sets the radius.
    void Measure(const glm::vec3& scale) override;

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

} // namespace Engine
