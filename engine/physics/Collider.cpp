/*
 * Keeps a collider's registration with the physics world in step with its component. The handle is
 * both the link to the world and the test for being in one: setters change the field and, when the
 * handle is filled, tell the world. Enabling joins or unparks, disabling parks or leaves, and
 * destruction leaves whatever is still held.
 */
#include "engine/physics/Collider.h"

#include "engine/files/FieldVisitor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace Engine {

Collider::~Collider() {
    // Normally OnDisable has already left the world; this covers objects freed without it.
    if (handle_) handle_.world->RemoveCollider(handle_.index);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    if (!handle_) {
        isTrigger_ = trigger;
        return;
    }
    // Copied out first, because removal clears the handle. A parked collider stays out; OnEnable
    // then finds no handle and joins afresh with the new value.
    PhysicsWorld* world = handle_.world;
    bool parked = world->ColliderParked(handle_.index);
    world->RemoveCollider(handle_.index);
    isTrigger_ = trigger;
    if (!parked) world->AddCollider(this, handle_);
}

void Collider::SetCenter(const glm::vec3& center) {
    center_ = center;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (handle_) handle_.world->ColliderShapeChanged(handle_.index);
}

Collider::ShapeSize Collider::MeasureAt(const glm::vec3& scale) {
    Measure(scale);
    return {kind_, dims_};
}

Rigidbody* Collider::attachedRigidbody() const {
    return handle_ ? handle_.world->OwnerOf(handle_.index) : nullptr;
}

Bounds Collider::bounds() const {
    if (handle_) return handle_.world->ColliderBounds(handle_.index);
    return {transform().TransformPoint(center_), glm::vec3(0)};
}

void Collider::VisitFields(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger_);
    v.Field("center", center_);
    v.Field("friction", friction_);
}

void Collider::OnEnable() {
    PhysicsWorld* world = PhysicsWorld::Current();
    const bool parked = handle_ && handle_.world->ColliderParked(handle_.index);
    if (parked && handle_.world == world) {
        world->UnparkCollider(handle_.index);
        return;
    }
    // Parked in a world that is no longer the current one: leave it before joining the current
    // one, if there is one.
    if (parked) handle_.world->RemoveCollider(handle_.index);
    if (world) world->AddCollider(this, handle_);
}

void Collider::OnDisable() {
    if (!handle_) return;
    // Parked only along with its whole body (or as scenery): a part switched off by itself leaves.
    bool objectOff = !gameObject().activeInHierarchy();
    // Switching off a whole body parks this part; switching off a child object under a still
    // active body removes it.
    Rigidbody* owner = attachedRigidbody();
    if (objectOff && (!owner || !owner->gameObject().activeInHierarchy()))
        handle_.world->ParkCollider(handle_.index);
    else
        handle_.world->RemoveCollider(handle_.index);
}

void Collider::OnTransformParentChanged() {
    if (handle_) handle_.world->ColliderParentChanged(handle_.index);
}

} // namespace Engine
