#include "engine/physics/PhysicsWorld.h"

#include <numeric>

#include "engine/physics/BodyRecord.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRecord.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldObjectKind.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {

// The broadphase tree takes proxies one at a time, each going down beside the nearest one, and
// searches it for the new one's pairs: a big batch laid out in rows and entered in that order makes
// the tree a long chain that every later insertion and search walks. Such a batch goes in scattered
// (a stride of about 0.618 of its length, coprime to it), which keeps the tree shallow; small ones
// go in as they came.
constexpr size_t kScatteredBatch = 256;

template <class T, class F> void InScatteredOrder(const std::vector<T*>& items, F&& f) {
    const size_t n = items.size();
    if (n < kScatteredBatch) {
        for (T* item : items)
            f(item);
        return;
    }
    size_t stride = static_cast<size_t>(static_cast<double>(n) * 0.6180339887);
    while (std::gcd(stride, n) != 1)
        ++stride;
    for (size_t k = 0, i = 0; k < n; ++k, i = (i + stride) % n)
        f(items[i]);
}

} // namespace

void PhysicsWorld::ReinsertAll() {
    // Layers that meet neither themselves nor each other share the crowd's tree: the lowest such
    // layers first, each joining while it meets none of those already in.
    uint32_t crowd = 0;
    for (uint32_t layer = 0; layer < 32; ++layer)
        if (!(masks_[layer] & (crowd | (1u << layer)))) crowd |= 1u << layer;
    impl_->broadphase.SetCrowdLayers(crowd);
    for (BodyRecord* rb : bodies_)
        if (rb->body->getBroadphaseHandle()) {
            impl_->world.removeRigidBody(rb->body.get());
            Enter(rb->body.get());
        }
    for (ColliderRecord* c : colliders_)
        if (c->object && c->object->getBroadphaseHandle()) {
            impl_->world.removeCollisionObject(c->object.get());
            Enter(c->object.get());
        }
}

void PhysicsWorld::Flush() const {
    // Queries are const to those who ask, but the world itself is not: it finishes its own
    // deferred work before it answers. Shapes first, so bodies enter with their final ones.
    auto* self = const_cast<PhysicsWorld*>(this);
    while (!reshapeBodies_.empty())
        self->RebuildBody(reshapeBodies_.back());
    InScatteredOrder(pendingBodies_, [this](BodyRecord* rb) { Enter(rb->body.get()); });
    pendingBodies_.clear();
    InScatteredOrder(pendingStatics_, [this](ColliderRecord* c) { Enter(c->object.get()); });
    pendingStatics_.clear();
}

void PhysicsWorld::Enter(btCollisionObject* o) const {
    // The group is a signed int in the library; the layer's bit is carried through as is.
    auto layer = static_cast<size_t>(o->getUserIndex());
    int group = static_cast<int>(1u << layer), mask = static_cast<int>(masks_[layer]);
    const bool parked = Parked(o);
    if (parked) group = mask = 0;
    if (auto* body = btRigidBody::upcast(o))
        impl_->world.addRigidBody(body, group, mask);
    else
        impl_->world.addCollisionObject(o, group, mask);
    if (parked) impl_->world.Shelve(o);
}

void PhysicsWorld::SetFilterBits(btCollisionObject* o) {
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    if (!impl_->broadphase.InRightTree(proxy)) {
        // It changed layer while it was away, or the crowd changed: it enters again, with its bits.
        if (auto* body = btRigidBody::upcast(o))
            impl_->world.removeRigidBody(body);
        else
            impl_->world.removeCollisionObject(o);
        Enter(o);
        return;
    }
    auto layer = static_cast<size_t>(o->getUserIndex());
    bool parked = Parked(o);
    proxy->m_collisionFilterGroup = parked ? 0 : static_cast<int>(1u << layer);
    proxy->m_collisionFilterMask = parked ? 0 : static_cast<int>(masks_[layer]);
}

void PhysicsWorld::Unpend(BodyRecord* rb) {
    size_t i = rb->pendingSlot;
    if (!rb->body || rb->body->getBroadphaseHandle() || i >= pendingBodies_.size() || pendingBodies_[i] != rb)
        return;
    pendingBodies_[i] = pendingBodies_.back();
    pendingBodies_[i]->pendingSlot = i;
    pendingBodies_.pop_back();
}

void PhysicsWorld::Unpend(ColliderRecord* c) {
    size_t i = c->pendingSlot;
    if (!c->object || c->object->getBroadphaseHandle() || i >= pendingStatics_.size() ||
        pendingStatics_[i] != c)
        return;
    pendingStatics_[i] = pendingStatics_.back();
    pendingStatics_[i]->pendingSlot = i;
    pendingStatics_.pop_back();
}

void PhysicsWorld::RefreshLayer(ColliderRecord* c) {
    int layer = std::clamp(c->gameObject().layer(), 0, 31);
    if (layer == c->layer) return;
    c->layer = layer;
    if (btCollisionObject* o = c->object.get()) {
        o->setUserIndex(layer);
        if (o->getBroadphaseHandle()) {
            // Bodies resting on scenery that they no longer meet would stay asleep in the air.
            WakeTouching(o);
            impl_->world.removeCollisionObject(o);
            Enter(o);
        }
    }
}

} // namespace Engine
