#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/BodyRecord.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRecord.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/WorldObjectKind.h"
#include "engine/scene/GameObject.h"

namespace Engine {

template <class T> void PhysicsWorld::List(std::vector<T*>& list, T* item) {
    item->slot = list.size();
    list.push_back(item);
}
template <class T> void PhysicsWorld::Unlist(std::vector<T*>& list, T* item) {
    T* last = list.back();
    list[item->slot] = last;
    last->slot = item->slot;
    list.pop_back();
}

namespace {
// Whether a part parked with its body comes back when the body does: its object and those up to
// the body's are switched on, and so is the collider.
bool ReturnsWith(const ColliderRecord* c, const BodyRecord* rb) {
    for (const Transform* t = &c->transform(); t && t != &rb->transform(); t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return c->component->enabled() && !c->component->isDestroyed();
}
} // namespace

void PhysicsWorld::ParkRigidbody(uint32_t body) { ParkRigidbody(&Body(body)); }

void PhysicsWorld::UnparkRigidbody(uint32_t body) { UnparkRigidbody(&Body(body)); }

void PhysicsWorld::ParkCollider(uint32_t collider) { ParkCollider(&Part(collider)); }

void PhysicsWorld::UnparkCollider(uint32_t collider) { UnparkCollider(&Part(collider)); }

void PhysicsWorld::EvictBody(uint32_t body) { EvictBody(&Body(body)); }

void PhysicsWorld::Reseek(btCollisionObject* o) {
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    impl_->world.Unshelve(o);
    impl_->world.updateSingleAabb(o);
    // Its pairs went when it was parked, and a box that has not moved is not searched from again:
    // without a search it would sink through the floor it was put back on.
    impl_->broadphase.SetAabbAndSearch(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &impl_->dispatcher);
}

void PhysicsWorld::Withdraw(btCollisionObject* o) {
    // Its proxy stays in the broadphase, with bits that meet nothing from now on.
    o->forceActivationState(DISABLE_SIMULATION);
    if (btBroadphaseProxy* proxy = o->getBroadphaseHandle()) {
        SetFilterBits(o);
        DropPairsOf(proxy);
        impl_->world.Shelve(o);
    }
}

void PhysicsWorld::DropPairsOf(btBroadphaseProxy* proxy) {
    // A pair is made when two proxies' boxes in the tree meet, so the proxy's pairs are among those
    // the tree finds at its box, and each is dropped by its hash: the library's own way walks every
    // pair in the world. A pair whose boxes have parted since is left to the broadphase's clean-up;
    // with the boxes apart the shapes are too, and it makes no contact meanwhile.
    const btDbvtVolume& box = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
    btOverlappingPairCache* pairs = impl_->world.getPairCache();
    // What rested on it may have fallen asleep there; it has to wake to fall.
    ForEachInBox(box.Mins(), box.Maxs(), [&](btCollisionObject* other) {
        btBroadphaseProxy* otherProxy = other->getBroadphaseHandle();
        if (otherProxy == proxy) return true;
        if (IsDynamicBody(other) && !Parked(other)) other->activate();
        pairs->removeOverlappingPair(proxy, otherProxy, &impl_->dispatcher);
        return true;
    });
}

void PhysicsWorld::ParkRigidbody(BodyRecord* rb) {
    // It comes back as it left: with the parts it had when it was switched off.
    FinishReshape(rb);
    btRigidBody* body = rb->body.get();
    for (Rope* rope : ropes_)
        rope->ForgetBody(body);
    Unlist(bodies_, rb);
    List(parkedBodies_, rb);
    rb->parked = true;
    rb->move->hasPosition = rb->move->hasRotation = false;
    Undirty(rb);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    Withdraw(body);
}

void PhysicsWorld::UnparkRigidbody(BodyRecord* rb) {
    Unlist(parkedBodies_, rb);
    List(bodies_, rb);
    rb->parked = false;
    // Parts switched off while the body was away stay off: the body comes back without them.
    for (size_t i = 0; i < rb->parts.size();) {
        ColliderRecord* c = rb->parts[i];
        if (!c->parked || ReturnsWith(c, rb)) {
            ++i;
            continue;
        }
        rb->parts.erase(rb->parts.begin() + static_cast<std::ptrdiff_t>(i));
        c->owner = nullptr;
        if (!c->object) {
            ForgetPartShape(rb, c);
            MarkReshape(rb);
        }
        EvictCollider(c);
    }
    btRigidBody* body = rb->body.get();
    Transform& t = rb->transform();
    btTransform pose = ToBt(t.position(), t.rotation());
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    body->setDeactivationTime(0);
    body->forceActivationState(rb->component->isKinematic() ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body->setUserIndex(std::clamp(rb->gameObject().layer(), 0, 31));
    // It has no pairs while parked, so a new layer needs only new bits.
    SetFilterBits(body);
    rb->seenVersion = t.version();
    Reseek(body);
    // Its damping may be for another step length, and a move asked for while it was away waits.
    MarkDirty(rb);
}

void PhysicsWorld::ParkCollider(ColliderRecord* c) {
    ForgetTriggerPairs(c);
    Undirty(c);
    Unlist(colliders_, c);
    List(parkedColliders_, c);
    c->parked = true;
    if (c->object) Withdraw(c->object.get());
}

void PhysicsWorld::UnparkCollider(ColliderRecord* c) {
    Unlist(parkedColliders_, c);
    List(colliders_, c);
    c->parked = false;
    if (btCollisionObject* o = c->object.get()) {
        Transform& t = c->transform();
        o->setWorldTransform(ToBt(t.TransformPoint(c->component->center()), t.rotation()));
        o->forceActivationState(c->owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        c->seenVersion = t.version();
        SetFilterBits(o);
        Reseek(o);
    }
    RefreshLayer(c);
    // A body listed after its colliders on their object is switched on later in the same pass and
    // brings its parts back with it; looking for another owner now would evict it.
    if (BodyRecord* owner = c->owner; owner && owner->parked && &owner->gameObject() == &c->gameObject() &&
                                      owner->component->enabled() && !owner->component->isDestroyed() &&
                                      owner->gameObject().activeInHierarchy())
        return;
    // It may have been moved under another body, or out from under its own, while it was away.
    ResolveOwner(c);
}

void PhysicsWorld::EvictBody(BodyRecord* rb) {
    ReleaseBody(rb);
    std::vector<ColliderRecord*> parts;
    parts.swap(rb->parts);
    Unlist(rb->parked ? parkedBodies_ : bodies_, rb);
    rb->parked = false;
    FreeRecord(rb);
    for (ColliderRecord* c : parts) {
        c->owner = nullptr;
        if (c->parked) {
            EvictCollider(c);
        } else {
            // A part still switched on (its body went while it was coming back) finds a new place.
            c->childIndex = -1;
            DetachFromWorld(c);
            ResolveOwner(c);
        }
    }
}

void PhysicsWorld::EvictCollider(ColliderRecord* c) {
    if (BodyRecord* owner = c->owner) {
        auto& list = owner->parts;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        c->owner = nullptr;
    }
    if (c->isTrigger()) --triggerCount_;
    Unpend(c);
    Undirty(c);
    c->StopWatching();
    c->object.reset();
    c->shape.reset();
    c->childIndex = -1;
    Unlist(c->parked ? parkedColliders_ : colliders_, c);
    c->parked = false;
    FreeRecord(c);
}

} // namespace Engine
