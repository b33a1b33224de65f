#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/BodyRecord.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRecord.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/SlotList.h"
#include "engine/physics/WorldObjectKind.h"
#include "engine/scene/GameObject.h"

namespace Engine {

void BodyRecord::TransformChanged() {
    if (!parked) world->BodyMoved(this);
}

void BodyRecord::LayerChanged() {
    if (!parked) world->MarkDirty(this);
}

void ColliderRecord::TransformChanged() {
    if (!parked) world->ColliderMoved(this);
}

void ColliderRecord::LayerChanged() {
    if (!parked) world->MarkDirty(this);
}

void PhysicsWorld::DragChanged(uint32_t body) {
    BodyRecord* rb = &Body(body);
    rb->dampedFor = 0;
    if (!rb->parked) MarkDirty(rb);
}

void PhysicsWorld::MoveAsked(uint32_t body) {
    BodyRecord* rb = &Body(body);
    if (!rb->parked) MarkDirty(rb);
}

void PhysicsWorld::ApplyDamping(BodyRecord* rb, float dt) {
    auto damping = [dt](float drag) { return drag <= 0 ? 0.f : 1.f - std::pow(1.f + drag * dt, -1.f / dt); };
    rb->body->setDamping(damping(rb->component->drag()), damping(rb->component->angularDrag()));
    rb->dampedFor = dt;
}

void PhysicsWorld::Watch(BodyRecord* rb) { rb->transform().AddWatcher(*rb); }
void PhysicsWorld::Watch(ColliderRecord* c) { c->transform().AddWatcher(*c); }

void PhysicsWorld::MarkDirty(BodyRecord* rb) { SlotList::Add(dirtyBodies_, rb, &BodyRecord::dirtySlot); }

void PhysicsWorld::MarkDirty(ColliderRecord* c) {
    SlotList::Add(dirtyColliders_, c, &ColliderRecord::dirtySlot);
}

void PhysicsWorld::Undirty(BodyRecord* rb) { SlotList::Remove(dirtyBodies_, rb, &BodyRecord::dirtySlot); }

void PhysicsWorld::Undirty(ColliderRecord* c) {
    SlotList::Remove(dirtyColliders_, c, &ColliderRecord::dirtySlot);
}

void PhysicsWorld::BodyMoved(BodyRecord* rb) {
    if (rb != writingBack_) MarkDirty(rb);
}

void PhysicsWorld::ColliderMoved(ColliderRecord* c) {
    // A part held in its body's shape rides along when the world writes the body's pose; a
    // collider with an object of its own (a trigger on the body) has to follow.
    if (writingBack_ && c->owner == writingBack_ && !c->object) return;
    MarkDirty(c);
}

void PhysicsWorld::SyncRigidbody(BodyRecord* rb) {
    btRigidBody* body = rb->body.get();
    Transform& t = rb->transform();
    if (rb->dampedFor != lastDt_ && lastDt_ > 0) ApplyDamping(rb, lastDt_);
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
    if (t.version() != rb->seenVersion) {
        btTransform pose = ToBt(t.position(), t.rotation());
        body->setWorldTransform(pose);
        if (!rb->component->isKinematic()) body->setInterpolationWorldTransform(pose);
        rb->seenVersion = t.version();
        moved = true;
    }
    if (rb->move->hasPosition || rb->move->hasRotation) {
        btTransform pose = body->getWorldTransform();
        if (rb->move->hasPosition) pose.setOrigin(ToBt(rb->move->position));
        if (rb->move->hasRotation) pose.setRotation(ToBt(rb->move->rotation));
        body->setWorldTransform(pose);
        if (!rb->component->isKinematic()) body->setInterpolationWorldTransform(pose);
        moved = true;
    }
    if (moved) {
        body->activate();
        if (body->getBroadphaseHandle()) impl_->world.updateSingleAabb(body);
    }
}

// A part held in its body's shape: moved or scaled relative to the body, its place in the shape
// changes.
void PhysicsWorld::SyncPart(ColliderRecord* c) {
    BodyRecord* rb = c->owner;
    Transform& ct = c->transform();
    if (ct.version() == c->seenVersion) return;
    c->seenVersion = ct.version();
    if (ct.lossyScale() != c->builtScale) {
        RebuildBody(rb, c);
        return;
    }
    if (!rb->compound || c->childIndex < 0) return;
    Transform& t = rb->transform();
    glm::quat inv = glm::inverse(t.rotation());
    btTransform local =
        ToBt(inv * (ct.TransformPoint(c->component->center()) - t.position()), inv * ct.rotation());
    const btTransform& was = rb->compound->getChildTransform(c->childIndex);
    // The body itself moving by code moves its parts' transforms too, but not their places in it.
    if (local.getOrigin() == was.getOrigin() && local.getBasis() == was.getBasis()) return;
    rb->compound->updateChildTransform(c->childIndex, local, true);
    btRigidBody* body = rb->body.get();
    body->activate();
    if (body->getBroadphaseHandle()) impl_->world.updateSingleAabb(body);
}

void PhysicsWorld::SyncStatic(ColliderRecord* c) {
    Transform& t = c->transform();
    if (t.version() == c->seenVersion) return;
    c->seenVersion = t.version();
    if (t.lossyScale() != c->builtScale) {
        ColliderShapeChanged(c);
        return;
    }
    btCollisionObject* o = c->object.get();
    o->setWorldTransform(ToBt(t.TransformPoint(c->component->center()), t.rotation()));
    // Scenery and triggers are never refreshed by the step: the box follows the move here, so
    // queries and new contacts see it at once.
    if (o->getBroadphaseHandle()) impl_->world.updateSingleAabb(o);
}

void PhysicsWorld::SyncTransforms() {
    Flush();
    if (lastDt_ != dampedStep_ && lastDt_ > 0) {
        // A new step length: the damping of every body is for the old one.
        dampedStep_ = lastDt_;
        for (BodyRecord* rb : bodies_)
            if (rb->dampedFor != lastDt_) ApplyDamping(rb, lastDt_);
    }
    // Syncing reads transforms and rebuilds shapes but moves none, so the lists do not grow while
    // they are walked; a rebuild may drop a collider from its list, hence the pops.
    while (!dirtyBodies_.empty())
        SyncRigidbody(SlotList::PopBack(dirtyBodies_, &BodyRecord::dirtySlot));
    while (!dirtyColliders_.empty()) {
        ColliderRecord* c = SlotList::PopBack(dirtyColliders_, &ColliderRecord::dirtySlot);
        RefreshLayer(c);
        if (c->object)
            SyncStatic(c);
        else if (c->owner)
            SyncPart(c);
    }
}

void PhysicsWorld::WriteBack() {
    for (btRigidBody* body : impl_->world.awake) {
        if (body->getUserIndex2() != kBody) continue;
        auto* rb = static_cast<BodyRecord*>(body->getUserPointer());
        bool wasMoved = rb->move->hasPosition || rb->move->hasRotation;
        rb->move->hasPosition = rb->move->hasRotation = false;
        // A kinematic body follows its transform; only a move it was asked for is written back.
        if (rb->component->isKinematic() && !wasMoved) continue;
        const btTransform& pose = body->getWorldTransform();
        Transform& t = rb->transform();
        writingBack_ = rb;
        t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
        writingBack_ = nullptr;
        // This write is ours: neither the body nor its parts should read it as a move by code.
        rb->seenVersion = t.version();
        for (ColliderRecord* c : rb->parts)
            if (!c->object) c->seenVersion = c->transform().version();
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
