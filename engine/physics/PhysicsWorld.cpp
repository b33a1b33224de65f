#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/files/AssetDatabase.h"
#include "engine/physics/BodyRecord.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRecord.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/WorldObjectKind.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {

// Every registered body or collider, parked ones too, may be on its change list at once; the
// room is made as they join, so a transform moved mid-round never grows the list.
template <class T> void MakeRoomFor(std::vector<T>& list, size_t registered) {
    if (list.capacity() < registered) list.reserve(std::max(registered, 2 * list.capacity()));
}

} // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->world.softSolver = &impl_->softSolver;
    impl_->world.tree = &impl_->broadphase.others();
    impl_->world.crowd = &impl_->broadphase;
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    // Resting boxes are left alone; RefreshAabbs sees to the moving ones.
    impl_->world.setForceUpdateAllAabbs(false);
    impl_->stack.reserve(128);
    defaultSettings_ = std::make_unique<PhysicsSettings>();
    const PhysicsSettings* chosen = defaultSettings_.get();
    Context* context = Context::TryCurrent();
    AssetDatabase* assets = context ? context->Get<AssetDatabase>() : nullptr;
    if (assets && assets->Exists(kSettingsPath)) chosen = assets->Load<PhysicsSettings>(kSettingsPath);
    ApplySettings(*chosen);
}

PhysicsWorld::~PhysicsWorld() {
    // Components still registered outlive the world only at shutdown; cut them loose cleanly.
    // Ropes go first (their anchors point at bodies), then bodies (they use the colliders' shapes).
    while (!ropes_.empty())
        RemoveRope(ropes_.back());
    while (!parkedBodies_.empty())
        EvictBody(parkedBodies_.back());
    while (!parkedColliders_.empty())
        EvictCollider(parkedColliders_.back());
    while (!bodies_.empty())
        DropBody(bodies_.back());
    while (!colliders_.empty()) {
        ColliderRecord* c = colliders_.back();
        c->object.reset();
        c->owner = nullptr;
        DropCollider(c);
    }
}

PhysicsWorld* PhysicsWorld::Current() {
    Context* context = Context::TryCurrent();
    return context ? context->Get<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    gravity_ = g;
    impl_->world.setGravity(ToBt(g));
    impl_->world.getWorldInfo().m_gravity = ToBt(g);
}

void PhysicsWorld::ApplySettings(const PhysicsSettings& settings) {
    settings_ = &settings;
    masks_ = settings.collisionMasks();
    SetGravity(settings.gravity());
    ReinsertAll();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !((masks_[static_cast<size_t>(a)] >> b) & 1u);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    if (ignore) {
        masks_[ua] &= ~(1u << b);
        masks_[ub] &= ~(1u << a);
    } else {
        masks_[ua] |= 1u << b;
        masks_[ub] |= 1u << a;
    }
    ReinsertAll();
}

// Everything registered may be switched on, woken or listed in the same step: the lists get their
// room as objects join (a pool's copies join once, at start-up) so that a round that takes copies
// out of a pool, and the steps that follow, allocate nothing.
void PhysicsWorld::MakeRoomForColliders() {
    const size_t registered = colliders_.size() + parkedColliders_.size();
    MakeRoomFor(dirtyColliders_, registered);
    MakeRoomFor(colliders_, registered);
    MakeRoomFor(parkedColliders_, registered);
    for (auto& shelf : spareShapes_)
        MakeRoomFor(shelf, registered);
    MakeRoomForSearches();
    if (triggerCount_ == 0) return;
    // A trigger pair needs a trigger and another collider. A trigger over the whole lane and one
    // on the magnet can each touch every coin at once; more than a few such is not how scenes are made.
    const size_t pairs = registered * static_cast<size_t>(std::min(triggerCount_, 4));
    MakeRoomFor(touching_, pairs);
    MakeRoomFor(touchingBefore_, pairs);
    MakeRoomFor(pendingTriggers_, pairs);
}

void PhysicsWorld::MakeRoomForBodies() {
    const size_t registered = bodies_.size() + parkedBodies_.size();
    MakeRoomFor(dirtyBodies_, registered);
    MakeRoomFor(bodies_, registered);
    MakeRoomFor(parkedBodies_, registered);
    MakeRoomFor(impl_->world.awake, registered);
    MakeRoomForSearches();
}

void PhysicsWorld::MakeRoomForSearches() {
    // A walk down a broadphase tree holds at most one node per level and two more, and a tree is
    // never deeper than it has objects (a pool's copies waiting on one spot make a deep one).
    const size_t objects =
        colliders_.size() + parkedColliders_.size() + bodies_.size() + parkedBodies_.size() + ropes_.size();
    MakeRoomFor(impl_->stack, objects + 2);
    impl_->world.MakeRoomForObjects(objects, bodies_.size() + parkedBodies_.size());
}

BodyRecord& PhysicsWorld::Body(uint32_t body) const { return impl_->bodies[body]; }

ColliderRecord& PhysicsWorld::Part(uint32_t collider) const { return impl_->colliders[collider]; }

void PhysicsWorld::AddCollider(Collider* component, PhysicsHandle& handle) {
    handle.world = this;
    handle.index = impl_->colliders.Make();
    ColliderRecord* c = &Part(handle.index);
    c->world = this;
    c->component = component;
    c->transformOf = &component->transform();
    c->trigger = component->isTrigger();
    c->handle = &handle;
    AddCollider(c);
}

void PhysicsWorld::AddRigidbody(Rigidbody* component, PhysicsHandle& handle, MoveRequest& move) {
    handle.world = this;
    handle.index = impl_->bodies.Make();
    BodyRecord* rb = &Body(handle.index);
    rb->world = this;
    rb->component = component;
    rb->transformOf = &component->transform();
    rb->handle = &handle;
    rb->move = &move;
    AddRigidbody(rb);
}

void PhysicsWorld::RemoveCollider(uint32_t collider) { RemoveCollider(&Part(collider)); }

void PhysicsWorld::RemoveRigidbody(uint32_t body) { RemoveRigidbody(&Body(body)); }

bool PhysicsWorld::ColliderParked(uint32_t collider) const { return Part(collider).parked; }

bool PhysicsWorld::BodyParked(uint32_t body) const { return Body(body).parked; }

void PhysicsWorld::ColliderParentChanged(uint32_t collider) {
    ColliderRecord* c = &Part(collider);
    // A parked collider finds its body again when it comes back; pools move objects about while off.
    if (!c->parked) ResolveOwner(c);
}

Rigidbody* PhysicsWorld::OwnerOf(uint32_t collider) const {
    const BodyRecord* owner = Part(collider).owner;
    return owner ? owner->component : nullptr;
}

btRigidBody* PhysicsWorld::BulletBody(uint32_t body) const { return Body(body).body.get(); }

void PhysicsWorld::FreeRecord(ColliderRecord* c) {
    PhysicsHandle* handle = c->handle;
    impl_->colliders.Free(handle->index);
    *handle = PhysicsHandle{};
}

void PhysicsWorld::FreeRecord(BodyRecord* rb) {
    PhysicsHandle* handle = rb->handle;
    impl_->bodies.Free(handle->index);
    *handle = PhysicsHandle{};
}

void PhysicsWorld::AddCollider(ColliderRecord* c) {
    if (c->isTrigger()) ++triggerCount_;
    c->slot = colliders_.size();
    colliders_.push_back(c);
    MakeRoomForColliders();
    c->layer = std::clamp(c->gameObject().layer(), 0, 31);
    c->seenVersion = c->transform().version();
    Watch(c);
    BuildShape(c);
    ResolveOwner(c);
}

void PhysicsWorld::RemoveCollider(ColliderRecord* c) {
    if (c->parked) {
        // Its shape may be in a parked body's compound: the whole body goes.
        if (c->owner)
            EvictBody(c->owner);
        else
            EvictCollider(c);
        return;
    }
    ForgetTriggerPairs(c);
    DetachFromWorld(c);
    DropCollider(c);
}

void PhysicsWorld::DropCollider(ColliderRecord* c) {
    if (c->isTrigger()) --triggerCount_;
    Undirty(c);
    c->StopWatching();
    KeepSpareShape(c);
    ColliderRecord* last = colliders_.back();
    colliders_[c->slot] = last;
    last->slot = c->slot;
    colliders_.pop_back();
    FreeRecord(c);
}

void PhysicsWorld::AddRigidbody(BodyRecord* rb) {
    rb->slot = bodies_.size();
    bodies_.push_back(rb);
    MakeRoomForBodies();
    ListBodyOn(rb);
    Transform& t = rb->transform();
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, &impl_->emptyShape);
    info.m_startWorldTransform = ToBt(t.position(), t.rotation());
    rb->body = BulletPtr<btRigidBody>(new btRigidBody(info), impl_->InWorld());
    rb->body->setUserPointer(rb);
    rb->body->setUserIndex(std::clamp(rb->gameObject().layer(), 0, 31));
    rb->body->setUserIndex2(kBody);
    rb->seenVersion = t.version();
    rb->dampedFor = 0;
    rb->pendingSlot = pendingBodies_.size();
    pendingBodies_.push_back(rb);
    Watch(rb);
    MarkDirty(rb);
    RebuildBody(rb);
    // Colliders already here (on this object or below) that were static or parts of an outer body
    // now belong to this one.
    rb->gameObject().GetComponentsInChildren(joining_);
    for (Collider* c : joining_)
        if (c->physicsHandle().world == this) ResolveOwner(&Part(c->physicsHandle().index));
    joining_.clear();
}

void PhysicsWorld::RemoveRigidbody(BodyRecord* rb) {
    if (rb->parked) {
        EvictBody(rb);
        return;
    }
    // The body goes first, so that its parts find their new places without rebuilding it for each.
    leaving_.clear();
    leaving_.swap(rb->parts);
    for (ColliderRecord* c : leaving_)
        if (!c->object) {
            c->owner = nullptr;
            c->childIndex = -1;
        }
    DropBody(rb);
    // The record is gone: `rb` is only compared with.
    for (ColliderRecord* c : leaving_)
        ResolveOwner(c, rb);
    leaving_.clear();
}

void PhysicsWorld::ReleaseBody(BodyRecord* rb) {
    for (Rope* rope : ropes_)
        rope->ForgetBody(rb->body.get());
    Unpend(rb);
    Undirty(rb);
    UnlistReshape(rb);
    UnlistBodyOn(rb);
    rb->StopWatching();
    // The body leaves the world as it is freed, and only then the compound it used.
    rb->body.reset();
    rb->compound.reset();
}

void PhysicsWorld::DropBody(BodyRecord* rb) {
    ReleaseBody(rb);
    rb->parts.clear();
    BodyRecord* last = bodies_.back();
    bodies_[rb->slot] = last;
    last->slot = rb->slot;
    bodies_.pop_back();
    FreeRecord(rb);
}

void PhysicsWorld::AddRope(Rope* rope) {
    rope->world_ = this;
    rope->slot_ = ropes_.size();
    ropes_.push_back(rope);
}

void PhysicsWorld::RemoveRope(Rope* rope) {
    rope->Leave();
    Rope* last = ropes_.back();
    ropes_[rope->slot_] = last;
    last->slot_ = rope->slot_;
    ropes_.pop_back();
    rope->world_ = nullptr;
}

BulletPtr<btSoftBody> PhysicsWorld::MakeRopeBody(const std::vector<glm::vec3>& points, float particleMass,
                                                 int layer) {
    btAlignedObjectArray<btVector3> x;
    btAlignedObjectArray<btScalar> m;
    x.resize(static_cast<int>(points.size()));
    m.resize(static_cast<int>(points.size()), particleMass);
    for (size_t i = 0; i < points.size(); ++i)
        x[static_cast<int>(i)] = ToBt(points[i]);
    BulletPtr<btSoftBody> body(new btSoftBody(&impl_->world.getWorldInfo(), x.size(), &x[0], &m[0]),
                               impl_->InWorld());
    body->setUserIndex(std::clamp(layer, 0, 31));
    body->setUserIndex2(kRope);
    // Nothing in the game rests on a line, and a line that fell asleep would leave its load hanging.
    body->setActivationState(DISABLE_DEACTIVATION);
    // Ropes touch nothing: no group and no mask, so the broadphase refuses their pairs on the bits.
    impl_->world.addSoftBody(body.get(), 0, 0);
    return body;
}

void PhysicsWorld::ResolveOwner(ColliderRecord* c, BodyRecord* excluded) {
    BodyRecord* found = nullptr;
    for (Transform* t = &c->transform(); t && !found; t = t->parent())
        found = BodyOn(t->gameObject(), excluded);
    bool placed = c->object || c->owner;
    if (placed && found == c->owner) return;
    DetachFromWorld(c);
    if (!found) {
        AttachStatic(c);
        return;
    }
    c->owner = found;
    found->parts.push_back(c);
    if (c->isTrigger())
        AttachStatic(c);
    else
        MarkReshape(found);
}

BodyRecord* PhysicsWorld::BodyOn(const GameObject& object, const BodyRecord* excluded) const {
    auto it = bodyOn_.find(&object);
    if (it == bodyOn_.end()) return nullptr;
    for (BodyRecord* rb = it->second; rb; rb = rb->nextOnObject)
        if (!rb->parked && rb != excluded) return rb;
    return nullptr;
}

void PhysicsWorld::ListBodyOn(BodyRecord* rb) {
    // At the end, so that of two bodies on one object the one that came first is found first.
    rb->nextOnObject = nullptr;
    BodyRecord** link = &bodyOn_[&rb->gameObject()];
    while (*link)
        link = &(*link)->nextOnObject;
    *link = rb;
}

void PhysicsWorld::UnlistBodyOn(BodyRecord* rb) {
    auto it = bodyOn_.find(&rb->gameObject());
    if (it == bodyOn_.end()) return;
    for (BodyRecord** link = &it->second; *link; link = &(*link)->nextOnObject)
        if (*link == rb) {
            *link = rb->nextOnObject;
            break;
        }
    rb->nextOnObject = nullptr;
    if (!it->second) bodyOn_.erase(it);
}

void PhysicsWorld::AttachStatic(ColliderRecord* c) {
    Transform& t = c->transform();
    c->object = BulletPtr<btCollisionObject>(new btCollisionObject(), impl_->InWorld());
    btCollisionObject* o = c->object.get();
    o->setCollisionShape(c->shape.get());
    o->setFriction(std::max(c->component->friction(), 0.f));
    o->setWorldTransform(ToBt(t.TransformPoint(c->component->center()), t.rotation()));
    o->setUserPointer(c);
    o->setUserIndex(c->layer);
    int flags = o->getCollisionFlags();
    if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c->owner) {
        // A trigger riding on a body: kinematic, and never asleep, so it keeps seeing scenery.
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
        o->setActivationState(DISABLE_DEACTIVATION);
        o->setUserIndex2(kBodyTrigger);
    } else {
        // Scenery never moves by itself: asleep, the step leaves its box alone.
        o->forceActivationState(ISLAND_SLEEPING);
        o->setUserIndex2(kStaticCollider);
    }
    o->setCollisionFlags(flags);
    c->childIndex = -1;
    c->seenVersion = t.version();
    c->pendingSlot = pendingStatics_.size();
    pendingStatics_.push_back(c);
}

void PhysicsWorld::DetachFromWorld(ColliderRecord* c) {
    bool wasPartOfBody = c->owner && !c->object;
    Unpend(c);
    c->object.reset();
    if (BodyRecord* old = c->owner) {
        auto& list = old->parts;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        c->owner = nullptr;
        if (wasPartOfBody) {
            ForgetPartShape(old, c);
            MarkReshape(old);
        }
    }
    c->childIndex = -1;
}

} // namespace Engine
