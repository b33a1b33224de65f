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

    // What the write-back, the transform's calls and the queries read first, on one cache line
    // with the watcher's own links; the rest after.
    PhysicsWorld* world = nullptr;
    BodyRecord* owner = nullptr;
    // The component's own transform, which is its object's for life.
    Transform* transformOf = nullptr;
    uint64_t seenVersion = 0;
    bool parked = false;
    // Whether it is a trigger, which holds while it is registered: changing it leaves and joins again.
    bool trigger = false;
    // The shape's kind and scaled dimensions as it was last built (see Collider::MeasureAt).
    Collider::ShapeKind kind = Collider::ShapeKind::Box;
    int layer = 0;
    glm::vec3 dims{0};
    // This collider's own object when it is static or a trigger; otherwise it lives in its body.
    BulletPtr<btCollisionObject> object;
    Collider* component = nullptr;

    // The component's own handle, cleared as the record goes.
    PhysicsHandle* handle = nullptr;
    // Rebuilt when the shape or the scale changes.
    BulletPtr<btCollisionShape> shape;
    // Its place in the body's compound shape; -1 when the body holds the shape directly.
    int childIndex = -1;
    // Its place in the world's list of colliders, or of parked colliders while parked.
    size_t slot = 0;
    // Its place in the world's list of those waiting to enter the library's world.
    size_t pendingSlot = 0;
    // Its place in the world's list of colliders to bring up to date, or kNotListed.
    size_t dirtySlot = kNotListed;
    glm::vec3 builtScale{1};

    Transform& transform() const { return *transformOf; }
    GameObject& gameObject() const { return component->gameObject(); }
    bool isTrigger() const { return trigger; }

    void TransformChanged() override;
    void LayerChanged() override;
};

} // namespace Engine
