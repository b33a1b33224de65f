#pragma once
#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/physics/BulletDeleter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/SlotList.h"
#include "engine/scene/Transform.h"

namespace Engine {

struct BodyRecord;

// What the physics world keeps of a Collider it holds: its shape, its own collision object when it
// is scenery or a trigger, the body it is a part of and its places in the world's lists. It
// watches the collider's transform for the world.
struct ColliderRecord final : Transform::Watcher {
    static constexpr size_t kNotListed = SlotList::kNotListed;

    PhysicsWorld* world = nullptr;
    Collider* component = nullptr;
    // The component's own handle, cleared as the record goes.
    PhysicsHandle* handle = nullptr;

    // Rebuilt when the shape or the scale changes.
    BulletPtr<btCollisionShape> shape;
    // The shape's kind and scaled dimensions as it was last built (see Collider::MeasureAt).
    Collider::ShapeKind kind = Collider::ShapeKind::Box;
    glm::vec3 dims{0};
    // This collider's own object when it is static or a trigger; otherwise it lives in its body.
    BulletPtr<btCollisionObject> object;
    BodyRecord* owner = nullptr;
    // Its place in the body's compound shape; -1 when the body holds the shape directly.
    int childIndex = -1;
    // Its place in the world's list of colliders, or of parked colliders while parked.
    size_t slot = 0;
    bool parked = false;
    // Its place in the world's list of those waiting to enter the library's world.
    size_t pendingSlot = 0;
    // Its place in the world's list of colliders to bring up to date, or kNotListed.
    size_t dirtySlot = kNotListed;
    uint64_t seenVersion = 0;
    glm::vec3 builtScale{1};
    int layer = 0;

    // The component's own transform, which is its object's for life; kept here, as the step reads
    // it for every body it writes back and every part of it.
    Transform* transformOf = nullptr;

    Transform& transform() const { return *transformOf; }
    GameObject& gameObject() const { return component->gameObject(); }
    // Whether it is a trigger, which holds while it is registered: changing it leaves and joins again.
    bool trigger = false;

    bool isTrigger() const { return trigger; }

    void TransformChanged() override;
    void LayerChanged() override;
};

} // namespace Engine
