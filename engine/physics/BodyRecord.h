#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/physics/BulletDeleter.h"
#include "engine/physics/MoveRequest.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SlotList.h"
#include "engine/scene/Transform.h"

namespace Engine {

struct ColliderRecord;

// What the physics world keeps of a Rigidbody it holds: the library's body, the parts that make
// its shape and its places in the world's lists. It watches the body's transform for the world.
struct BodyRecord final : Transform::Watcher {
    static constexpr size_t kNotListed = SlotList::kNotListed;

    // What the write-back and the transform's calls read first, on one cache line with the
    // watcher's own links; the rest after.
    PhysicsWorld* world = nullptr;
    Rigidbody* component = nullptr;
    // The component's own transform, which is its object's for life.
    Transform* transformOf = nullptr;
    // The component's move request, which waits in the component while it is out of the world.
    MoveRequest* move = nullptr;
    uint64_t seenVersion = 0;
    bool parked = false;
    // Its place in the world's list of bodies to bring up to date before the next step, or
    // kNotListed.
    size_t dirtySlot = kNotListed;
    std::vector<ColliderRecord*> parts;
    // The step length its damping was set for; 0 when it is to be set again.
    float dampedFor = 0;

    // The component's own handle, cleared as the record goes.
    PhysicsHandle* handle = nullptr;
    BulletPtr<btRigidBody> body;
    // Set when the body needs several parts or offset parts; null when it holds one collider's
    // shape directly (the common single-collider case, which steps faster).
    BulletPtr<btCompoundShape> compound;
    // Its place in the world's list of bodies, or of parked bodies while parked.
    size_t slot = 0;
    // Its place in the world's list of those waiting to enter the library's world.
    size_t pendingSlot = 0;
    // Its place in the world's list of bodies whose shape waits to be rebuilt, or kNotListed.
    size_t reshapeSlot = kNotListed;
    // The next body of this world on the same object.
    BodyRecord* nextOnObject = nullptr;

    Transform& transform() const { return *transformOf; }
    GameObject& gameObject() const { return component->gameObject(); }

    void TransformChanged() override;
    void LayerChanged() override;
};

} // namespace Engine
