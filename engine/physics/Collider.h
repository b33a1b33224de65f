#pragma once
#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/physics/Bounds.h"
#include "engine/physics/BulletDeleter.h"
#include "engine/physics/SlotList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Engine {

class Rigidbody;
class PhysicsWorld;

// A solid or trigger volume on a scene object. Without a Rigidbody on its object or above it, it
// is static scenery; under one it becomes a part of that body. The transform's scale applies to
// the shape.
class Collider : public Component, private Transform::Watcher {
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
    Rigidbody* attachedRigidbody() const { return owner_; }
    // The world-space box around the shape as physics currently holds it.
    Bounds bounds() const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    enum class ShapeKind : uint8_t { Box, Sphere, Capsule };

protected:
    // Sets the shape kind and scaled dimensions for the given world scale.
    virtual void Measure(const glm::vec3& scale) = 0;
    // Called by setters of the shape's own fields.
    void ShapeChanged();

    ShapeKind kind_ = ShapeKind::Box;
    // Box: half extents. Sphere: x = radius. Capsule: x = radius, y = half the straight part,
    // z = the axis (0, 1, 2).
    glm::vec3 dims_{0};

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    static constexpr size_t kNotListed = SlotList::kNotListed;

    void TransformChanged() override;
    void LayerChanged() override;

    bool isTrigger_ = false;
    glm::vec3 center_{0};
    float friction_ = 0.5f;

    // Rebuilt when the shape or the scale changes.
    BulletPtr<btCollisionShape> shape_;
    // This collider's own object when it is static or a trigger; otherwise it lives in its body.
    BulletPtr<btCollisionObject> object_;
    Rigidbody* owner_ = nullptr;
    // Its place in the body's compound shape; -1 when the body holds the shape directly.
    int childIndex_ = -1;
    PhysicsWorld* world_ = nullptr;
    // Its place in the world's list of colliders, or of parked colliders while parked.
    size_t slot_ = 0;
    bool parked_ = false;
    // Its place in the world's list of those waiting to enter the library's world.
    size_t pendingSlot_ = 0;
    // Its place in the world's list of colliders to bring up to date, or kNotListed.
    size_t dirtySlot_ = kNotListed;
    uint64_t seenVersion_ = 0;
    glm::vec3 builtScale_{1};
    int layer_ = 0;
};

} // namespace Engine
