#pragma once
#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/physics/Bounds.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/scene/Component.h"

namespace Engine {

class Rigidbody;

// A solid or trigger volume on a scene object. Without a Rigidbody on its object or above it, it
// is static scenery; under one it becomes a part of that body. The transform's scale applies to
// the shape.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& center);
    // How much the surface holds what slides on it, 0 (ice) and up; two surfaces in contact hold
    // each other by the product of theirs. A body takes the least of its parts'. Read when the
    // collider joins the world.
    float friction() const { return friction_; }

    // The body this collider is a part of; null for static scenery or while not in a world.
    Rigidbody* attachedRigidbody() const;
    // The world-space box around the shape as physics currently holds it.
    Bounds bounds() const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    enum class ShapeKind : uint8_t { Box, Sphere, Capsule };
    struct ShapeSize {
        ShapeKind kind;
        // Box: half extents. Sphere: x = radius. Capsule: x = radius, y = half the straight part,
        // z = the axis (0, 1, 2).
        glm::vec3 dims;
    };
    // The shape's kind and dimensions at a world scale: what physics builds for it.
    ShapeSize MeasureAt(const glm::vec3& scale);

    // Where the physics world keeps this collider; empty while it is in none.
    const PhysicsHandle& physicsHandle() const { return handle_; }

protected:
    // Sets the shape kind and scaled dimensions for the given world scale.
    virtual void Measure(const glm::vec3& scale) = 0;
    // Called by setters of the shape's own fields.
    void ShapeChanged();

    ShapeKind kind_ = ShapeKind::Box;
    // As in ShapeSize.
    glm::vec3 dims_{0};

private:
    bool isTrigger_ = false;
    glm::vec3 center_{0};
    float friction_ = 0.5f;
    PhysicsHandle handle_;
};

} // namespace Engine
