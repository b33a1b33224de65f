#include "engine/physics/Collider.h"

#include "engine/files/FieldVisitor.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace Engine {

Collider::~Collider() {
    // Normally OnDisable has already left the world; this covers objects freed without it.
    if (world_) world_->RemoveCollider(this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    if (!world_) {
        isTrigger_ = trigger;
        return;
    }
    PhysicsWorld* world = world_;
    bool parked = parked_;
    world->RemoveCollider(this);
    isTrigger_ = trigger;
    if (!parked) world->AddCollider(this);
}

void Collider::SetCenter(const glm::vec3& center) {
    center_ = center;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (world_) world_->ColliderShapeChanged(this);
}

Bounds Collider::bounds() const {
    // A body's parts find their places in its shape only when the world is next brought up to date.
    if (world_) world_->Flush();
    // A collider out of the world may keep its last shape, but has no bounds of it.
    if (!shape_ || !world_) {
        glm::vec3 p = transform().TransformPoint(center_);
        return {p, glm::vec3(0)};
    }
    btTransform pose;
    if (object_) {
        pose = object_->getWorldTransform();
    } else if (owner_ && owner_->body_) {
        pose = owner_->body_->getWorldTransform();
        if (childIndex_ >= 0 && owner_->compound_)
            pose = pose * owner_->compound_->getChildTransform(childIndex_);
    } else {
        pose = ToBt(transform().TransformPoint(center_), transform().rotation());
    }
    btVector3 lo, hi;
    shape_->getAabb(pose, lo, hi);
    return {ToGlm((lo + hi) * 0.5f), ToGlm(hi - lo)};
}

void Collider::VisitFields(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger_);
    v.Field("center", center_);
    v.Field("friction", friction_);
}

void Collider::OnEnable() {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (parked_ && world_ == world) {
        world_->UnparkCollider(this);
        return;
    }
    if (parked_) world_->RemoveCollider(this);
    if (world) world->AddCollider(this);
}

void Collider::OnDisable() {
    if (!world_) return;
    // Parked only along with its whole body (or as scenery): a part switched off by itself leaves.
    bool objectOff = !gameObject().activeInHierarchy();
    if (objectOff && (!owner_ || !owner_->gameObject().activeInHierarchy()))
        world_->ParkCollider(this);
    else
        world_->RemoveCollider(this);
}

void Collider::TransformChanged() {
    if (world_ && !parked_) world_->ColliderMoved(this);
}

void Collider::LayerChanged() {
    if (world_ && !parked_) world_->MarkDirty(this);
}

void Collider::OnTransformParentChanged() {
    // A parked collider finds its body again when it comes back; pools move objects about while off.
    if (world_ && !parked_) world_->ResolveOwner(this);
}

} // namespace Engine
