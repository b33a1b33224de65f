#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/files/AssetDatabase.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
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
        Collider* c = colliders_.back();
        c->object_.reset();
        c->owner_ = nullptr;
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

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->isTrigger_) ++triggerCount_;
    c->world_ = this;
    c->slot_ = colliders_.size();
    colliders_.push_back(c);
    MakeRoomForColliders();
    c->layer_ = std::clamp(c->gameObject().layer(), 0, 31);
    c->seenVersion_ = c->transform().version();
    Watch(c);
    BuildShape(c);
    ResolveOwner(c);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    if (c->parked_) {
        // Its shape may be in a parked body's compound: the whole body goes.
        if (c->owner_)
            EvictBody(c->owner_);
        else
            EvictCollider(c);
        return;
    }
    ForgetTriggerPairs(c);
    DetachFromWorld(c);
    DropCollider(c);
}

void PhysicsWorld::DropCollider(Collider* c) {
    if (c->isTrigger_) --triggerCount_;
    Undirty(c);
    c->StopWatching();
    // The shape stays with the collider, unused, and is built again in its place if it comes back
    // (a coin's collider is switched off as it is caught and on as it is laid again).
    Collider* last = colliders_.back();
    colliders_[c->slot_] = last;
    last->slot_ = c->slot_;
    colliders_.pop_back();
    c->world_ = nullptr;
}

void PhysicsWorld::AddRigidbody(Rigidbody* rb) {
    rb->world_ = this;
    rb->slot_ = bodies_.size();
    bodies_.push_back(rb);
    MakeRoomForBodies();
    ListBodyOn(rb);
    Transform& t = rb->transform();
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, &impl_->emptyShape);
    info.m_startWorldTransform = ToBt(t.position(), t.rotation());
    rb->body_ = BulletPtr<btRigidBody>(new btRigidBody(info), impl_->InWorld());
    rb->body_->setUserPointer(rb);
    rb->body_->setUserIndex(std::clamp(rb->gameObject().layer(), 0, 31));
    rb->body_->setUserIndex2(kBody);
    rb->seenVersion_ = t.version();
    rb->dampedFor_ = 0;
    rb->pendingSlot_ = pendingBodies_.size();
    pendingBodies_.push_back(rb);
    Watch(rb);
    MarkDirty(rb);
    RebuildBody(rb);
    // Colliders already here (on this object or below) that were static or parts of an outer body
    // now belong to this one.
    rb->gameObject().GetComponentsInChildren(joining_);
    for (Collider* c : joining_)
        if (c->world_ == this) ResolveOwner(c);
    joining_.clear();
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* rb) {
    if (rb->parked_) {
        EvictBody(rb);
        return;
    }
    // The body goes first, so that its parts find their new places without rebuilding it for each.
    leaving_.clear();
    leaving_.swap(rb->colliders_);
    for (Collider* c : leaving_)
        if (!c->object_) {
            c->owner_ = nullptr;
            c->childIndex_ = -1;
        }
    DropBody(rb);
    for (Collider* c : leaving_)
        ResolveOwner(c, rb);
    leaving_.clear();
}

void PhysicsWorld::DropBody(Rigidbody* rb) {
    for (Rope* rope : ropes_)
        rope->ForgetBody(rb->body_.get());
    Unpend(rb);
    Undirty(rb);
    UnlistReshape(rb);
    UnlistBodyOn(rb);
    rb->StopWatching();
    // The body leaves the world as it is freed, and only then the compound it used.
    rb->body_.reset();
    rb->compound_.reset();
    rb->colliders_.clear();
    Rigidbody* last = bodies_.back();
    bodies_[rb->slot_] = last;
    last->slot_ = rb->slot_;
    bodies_.pop_back();
    rb->world_ = nullptr;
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

void PhysicsWorld::ResolveOwner(Collider* c, Rigidbody* excluded) {
    Rigidbody* found = nullptr;
    for (Transform* t = &c->transform(); t && !found; t = t->parent())
        found = BodyOn(t->gameObject(), excluded);
    bool placed = c->object_ || c->owner_;
    if (placed && found == c->owner_) return;
    DetachFromWorld(c);
    if (!found) {
        AttachStatic(c);
        return;
    }
    c->owner_ = found;
    found->colliders_.push_back(c);
    if (c->isTrigger_)
        AttachStatic(c);
    else
        MarkReshape(found);
}

Rigidbody* PhysicsWorld::BodyOn(const GameObject& object, const Rigidbody* excluded) const {
    auto it = bodyOn_.find(&object);
    if (it == bodyOn_.end()) return nullptr;
    for (Rigidbody* rb = it->second; rb; rb = rb->nextOnObject_)
        if (!rb->parked_ && rb != excluded) return rb;
    return nullptr;
}

void PhysicsWorld::ListBodyOn(Rigidbody* rb) {
    // At the end, so that of two bodies on one object the one that came first is found first.
    rb->nextOnObject_ = nullptr;
    Rigidbody** link = &bodyOn_[&rb->gameObject()];
    while (*link)
        link = &(*link)->nextOnObject_;
    *link = rb;
}

void PhysicsWorld::UnlistBodyOn(Rigidbody* rb) {
    auto it = bodyOn_.find(&rb->gameObject());
    if (it == bodyOn_.end()) return;
    for (Rigidbody** link = &it->second; *link; link = &(*link)->nextOnObject_)
        if (*link == rb) {
            *link = rb->nextOnObject_;
            break;
        }
    rb->nextOnObject_ = nullptr;
    if (!it->second) bodyOn_.erase(it);
}

void PhysicsWorld::AttachStatic(Collider* c) {
    Transform& t = c->transform();
    c->object_ = BulletPtr<btCollisionObject>(new btCollisionObject(), impl_->InWorld());
    btCollisionObject* o = c->object_.get();
    o->setCollisionShape(c->shape_.get());
    o->setFriction(std::max(c->friction_, 0.f));
    o->setWorldTransform(ToBt(t.TransformPoint(c->center_), t.rotation()));
    o->setUserPointer(c);
    o->setUserIndex(c->layer_);
    int flags = o->getCollisionFlags();
    if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c->owner_) {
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
    c->childIndex_ = -1;
    c->seenVersion_ = t.version();
    c->pendingSlot_ = pendingStatics_.size();
    pendingStatics_.push_back(c);
}

void PhysicsWorld::DetachFromWorld(Collider* c) {
    bool wasPartOfBody = c->owner_ && !c->object_;
    Unpend(c);
    c->object_.reset();
    if (Rigidbody* old = c->owner_) {
        auto& list = old->colliders_;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        c->owner_ = nullptr;
        if (wasPartOfBody) {
            ForgetPartShape(old, c);
            MarkReshape(old);
        }
    }
    c->childIndex_ = -1;
}

} // namespace Engine
