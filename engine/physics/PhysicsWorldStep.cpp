#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/SlotList.h"
#include "engine/physics/WorldObjectKind.h"
#include "engine/scene/GameObject.h"

namespace Engine {

void PhysicsWorld::Watch(Rigidbody* rb) { rb->transform().AddWatcher(*rb); }
void PhysicsWorld::Watch(Collider* c) { c->transform().AddWatcher(*c); }

void PhysicsWorld::MarkDirty(Rigidbody* rb) { SlotList::Add(dirtyBodies_, rb, &Rigidbody::dirtySlot_); }

void PhysicsWorld::MarkDirty(Collider* c) { SlotList::Add(dirtyColliders_, c, &Collider::dirtySlot_); }

void PhysicsWorld::Undirty(Rigidbody* rb) { SlotList::Remove(dirtyBodies_, rb, &Rigidbody::dirtySlot_); }

void PhysicsWorld::Undirty(Collider* c) { SlotList::Remove(dirtyColliders_, c, &Collider::dirtySlot_); }

void PhysicsWorld::BodyMoved(Rigidbody* rb) {
    if (rb != writingBack_) MarkDirty(rb);
}

void PhysicsWorld::ColliderMoved(Collider* c) {
    // A part held in its body's shape rides along when the world writes the body's pose; a
    // collider with an object of its own (a trigger on the body) has to follow.
    if (writingBack_ && c->owner_ == writingBack_ && !c->object_) return;
    MarkDirty(c);
}

void PhysicsWorld::SyncRigidbody(Rigidbody* rb) {
    btRigidBody* body = rb->body_.get();
    Transform& t = rb->transform();
    if (rb->dampedFor_ != lastDt_ && lastDt_ > 0) rb->ApplyDamping(lastDt_);
    int layer = std::clamp(rb->gameObject().layer(), 0, 31);
    if (layer != body->getUserIndex()) {
        body->setUserIndex(layer);
        if (body->getBroadphaseHandle()) {
            // What rested on it, or it on something, may now pass through.
            WakeTouching(body);
            impl_->world.removeRigidBody(body);
            Enter(body);
            body->activate();
        }
    }

    bool moved = false;
    if (t.version() != rb->seenVersion_) {
        btTransform pose = ToBt(t.position(), t.rotation());
        body->setWorldTransform(pose);
        if (!rb->isKinematic_) body->setInterpolationWorldTransform(pose);
        rb->seenVersion_ = t.version();
        moved = true;
    }
    if (rb->hasMovePosition_ || rb->hasMoveRotation_) {
        btTransform pose = body->getWorldTransform();
        if (rb->hasMovePosition_) pose.setOrigin(ToBt(rb->movePosition_));
        if (rb->hasMoveRotation_) pose.setRotation(ToBt(rb->moveRotation_));
        body->setWorldTransform(pose);
        if (!rb->isKinematic_) body->setInterpolationWorldTransform(pose);
        moved = true;
    }
    if (moved) {
        body->activate();
        if (body->getBroadphaseHandle()) impl_->world.updateSingleAabb(body);
    }
}

// A part held in its body's shape: moved or scaled relative to the body, its place in the shape
// changes.
void PhysicsWorld::SyncPart(Collider* c) {
    Rigidbody* rb = c->owner_;
    Transform& ct = c->transform();
    if (ct.version() == c->seenVersion_) return;
    c->seenVersion_ = ct.version();
    if (ct.lossyScale() != c->builtScale_) {
        RebuildBody(rb, c);
        return;
    }
    if (!rb->compound_ || c->childIndex_ < 0) return;
    Transform& t = rb->transform();
    glm::quat inv = glm::inverse(t.rotation());
    btTransform local = ToBt(inv * (ct.TransformPoint(c->center_) - t.position()), inv * ct.rotation());
    const btTransform& was = rb->compound_->getChildTransform(c->childIndex_);
    // The body itself moving by code moves its parts' transforms too, but not their places in it.
    if (local.getOrigin() == was.getOrigin() && local.getBasis() == was.getBasis()) return;
    rb->compound_->updateChildTransform(c->childIndex_, local, true);
    btRigidBody* body = rb->body_.get();
    body->activate();
    if (body->getBroadphaseHandle()) impl_->world.updateSingleAabb(body);
}

void PhysicsWorld::SyncStatic(Collider* c) {
    Transform& t = c->transform();
    if (t.version() == c->seenVersion_) return;
    c->seenVersion_ = t.version();
    if (t.lossyScale() != c->builtScale_) {
        ColliderShapeChanged(c);
        return;
    }
    btCollisionObject* o = c->object_.get();
    o->setWorldTransform(ToBt(t.TransformPoint(c->center_), t.rotation()));
    // Scenery and triggers are never refreshed by the step: the box follows the move here, so
    // queries and new contacts see it at once.
    if (o->getBroadphaseHandle()) impl_->world.updateSingleAabb(o);
}

void PhysicsWorld::SyncTransforms() {
    Flush();
    if (lastDt_ != dampedStep_ && lastDt_ > 0) {
        // A new step length: the damping of every body is for the old one.
        dampedStep_ = lastDt_;
        for (Rigidbody* rb : bodies_)
            if (rb->dampedFor_ != lastDt_) rb->ApplyDamping(lastDt_);
    }
    // Syncing reads transforms and rebuilds shapes but moves none, so the lists do not grow while
    // they are walked; a rebuild may drop a collider from its list, hence the pops.
    while (!dirtyBodies_.empty())
        SyncRigidbody(SlotList::PopBack(dirtyBodies_, &Rigidbody::dirtySlot_));
    while (!dirtyColliders_.empty()) {
        Collider* c = SlotList::PopBack(dirtyColliders_, &Collider::dirtySlot_);
        RefreshLayer(c);
        if (c->object_)
            SyncStatic(c);
        else if (c->owner_)
            SyncPart(c);
    }
}

void PhysicsWorld::WriteBack() {
    for (btRigidBody* body : impl_->world.awake) {
        if (body->getUserIndex2() != kBody) continue;
        auto* rb = static_cast<Rigidbody*>(body->getUserPointer());
        bool wasMoved = rb->hasMovePosition_ || rb->hasMoveRotation_;
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
        // A kinematic body follows its transform; only a move it was asked for is written back.
        if (rb->isKinematic_ && !wasMoved) continue;
        const btTransform& pose = body->getWorldTransform();
        Transform& t = rb->transform();
        writingBack_ = rb;
        t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
        writingBack_ = nullptr;
        // This write is ours: neither the body nor its parts should read it as a move by code.
        rb->seenVersion_ = t.version();
        for (Collider* c : rb->colliders_)
            if (!c->object_) c->seenVersion_ = c->transform().version();
    }
}

void PhysicsWorld::PhysicsStep(float dt) {
    lastDt_ = dt;
    SyncTransforms();
    for (Rope* rope : ropes_)
        rope->BeforeStep();
    impl_->world.stepSimulation(dt, 0);
    impl_->world.RefreshAabbs();
    ++stepCount_;
    WriteBack();
    // The list is only good until code runs again and may free a body.
    impl_->world.awake.clear();
    for (Rope* rope : ropes_)
        rope->AfterStep();
    CollectTriggerPairs();
    DispatchTriggers();
}

} // namespace Engine
