#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "engine/core/Context.h"
#include "engine/core/HookCall.h"
#include "engine/files/AssetDatabase.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CrowdBroadphase.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Rope.h"
#include "engine/physics/RopeSolver.h"
#include "engine/physics/SlotList.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {

// What a collision object stands for, kept in its user index 2.
enum ObjectKind : int { kStaticCollider = 0, kBody = 1, kBodyTrigger = 2, kRope = 3 };

Rigidbody* OwnerOf(const btCollisionObject* o) {
    switch (o->getUserIndex2()) {
    case kBody: return static_cast<Rigidbody*>(o->getUserPointer());
    case kBodyTrigger: return static_cast<Collider*>(o->getUserPointer())->attachedRigidbody();
    default: return nullptr;
    }
}

bool IsDynamicBody(const btCollisionObject* o) {
    return o->getUserIndex2() == kBody && !o->isStaticOrKinematicObject();
}
// A parked object keeps its proxy but meets nothing: no group and no mask.
bool Parked(const btCollisionObject* o) { return o->getActivationState() == DISABLE_SIMULATION; }
bool IsTriggerObject(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// The collider behind one part of a collision object: a compound's child, or the object's shape.
Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<Collider*>(shape->getUserPointer());
}

// Every registered body or collider, parked ones too, may be on its change list at once; the
// room is made as they join, so a transform moved mid-round never grows the list.
template <class T> void MakeRoomFor(std::vector<T>& list, size_t registered) {
    if (list.capacity() < registered) list.reserve(std::max(registered, 2 * list.capacity()));
}

// The collision matrix, applied when the broadphase first sees two objects' boxes meet, so a
// pair the matrix rules out costs nothing afterwards. It also drops pairs that can never matter:
// two parts of one body, and two things of which neither is moved by the simulation (unless one
// is a trigger on a body). Ropes touch nothing: a line that snagged on coins and scenery would
// stop the magnet it holds.
// The matrix itself is in each proxy's group (its layer's bit) and mask (the layers it meets), and
// ropes and parked objects have neither, so most pairs are refused on the bits before either
// object is read; only what bits cannot say (which body an object belongs to, whether it moves)
// is looked up.
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        Rigidbody* ra = OwnerOf(a);
        Rigidbody* rb = OwnerOf(b);
        if (ra == rb) return false;
        if (IsTriggerObject(a) || IsTriggerObject(b)) return true;
        return IsDynamicBody(a) || IsDynamicBody(b);
    }
};

// Where parked objects' boxes wait, far from any scene.
constexpr btScalar kNowhere = 1e6f;

// The library refreshes every moving box at the start of a step. We refresh them right after the
// step instead, so that queries between steps see where bodies are now, and skip the repeat. Only
// what is awake is refreshed: resting boxes cannot have changed, and whatever code moves gets its
// box set as it is synced.
class SteppedWorld : public btSoftRigidDynamicsWorld {
public:
    using btSoftRigidDynamicsWorld::btSoftRigidDynamicsWorld;
    bool aabbsFresh = false;
    btSoftBodySolver* softSolver = nullptr;
    btDbvtBroadphase* tree = nullptr;
    // The bodies awake at the end of the last step, gathered in the pass the library makes over
    // its bodies anyway; its storage is kept.
    std::vector<btRigidBody*> awake;
    // How many objects were parked so far, to spread their boxes.
    uint32_t shelved = 0;

    // A resting body has no speed to damp or integrate (the library zeroes it as the body falls
    // asleep); only moving ones are predicted, then the ropes as the library does.
    void predictUnconstraintMotion(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
            body->applyDamping(dt);
            body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
        softSolver->predictMotion(float(dt));
    }
    // The library's step for soft bodies runs a cluster pass over every one of them first; ropes
    // have no clusters, so only the rope solver's own pass is run, and no self-collision pass, as
    // ropes never collide.
    void internalSingleStepSimulation(btScalar dt) override {
        softSolver->optimize(getSoftBodyArray());
        btDiscreteDynamicsWorld::internalSingleStepSimulation(dt);
        softSolver->solveConstraints(dt * softSolver->getTimeScale());
        softSolver->updateSoftBodies();
    }
    // The library empties its list of predictive contacts with a clear that frees the list, so
    // each step with a fast body's sweep hitting something took it from the heap again. The same
    // step with the list only emptied keeps its room.
    void createPredictiveContacts(btScalar dt) override {
        for (int i = 0; i < m_predictiveManifolds.size(); ++i)
            m_dispatcher1->releaseManifold(m_predictiveManifolds[i]);
        m_predictiveManifolds.resize(0);
        if (m_nonStaticRigidBodies.size() > 0)
            createPredictiveContactsInternal(&m_nonStaticRigidBodies[0], m_nonStaticRigidBodies.size(), dt);
    }
    void updateAabbs() override {
        PinStage();
        if (aabbsFresh)
            aabbsFresh = false;
        else
            RefreshBoxes();
    }
    // No motion states are used: this only notes who is awake, for the write-back and the boxes.
    void synchronizeMotionStates() override {
        awake.clear();
        // The library's own list doubles as bodies join; keeping as much room here means coins laid
        // one by one mid-round grow this list only when that one grows, not once per coin.
        const auto n = static_cast<size_t>(m_nonStaticRigidBodies.size());
        if (awake.capacity() < n) awake.reserve(static_cast<size_t>(m_nonStaticRigidBodies.capacity()));
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive()) awake.push_back(m_nonStaticRigidBodies[i]);
    }
    void RefreshAabbs() {
        PinStage();
        // New pairs are looked for either from each box that moved beyond its margin, as it moves,
        // or once a step over the whole tree. The first costs a search per moved box, the second
        // a walk of the tree: coins drawn together by the magnet overlap each other's boxes, and
        // searching from each of them meets every such pair twice. So while half the world or
        // more is awake, the whole tree is walked. The choice holds from these boxes to the next
        // step's search, so every box set in between is seen.
        tree->m_deferedcollide = awake.size() * 2 >= static_cast<size_t>(m_collisionObjects.size());
        RefreshBoxes();
        aabbsFresh = true;
    }
    void RefreshBoxes() {
        for (btRigidBody* body : awake)
            updateSingleAabb(body);
        btSoftBodyArray& ropes = getSoftBodyArray();
        for (int i = 0; i < ropes.size(); ++i)
            updateSingleAabb(ropes[i]);
    }
    // A parked object keeps its proxy (without bits, so it meets nothing) but leaves the lists
    // the library walks at every step, where it would still cost its share of the islands' sort
    // and of every pass over the bodies: a pool's copies waiting in the world cost nothing. The
    // lists keep their room, so putting it back allocates nothing. An object off the lists has
    // no place in them (-1), which the library's own removal takes for "not there".
    void Shelve(btCollisionObject* o) {
        const int i = o->getWorldArrayIndex();
        if (i < 0 || i >= m_collisionObjects.size() || m_collisionObjects[i] != o) return;
        btCollisionObject* last = m_collisionObjects[m_collisionObjects.size() - 1];
        m_collisionObjects[i] = last;
        last->setWorldArrayIndex(i);
        m_collisionObjects.pop_back();
        o->setWorldArrayIndex(-1);
        if (auto* body = btRigidBody::upcast(o)) TakeOutOfBodies(body);
        // Its box goes far out of the way: a pool's copies wait in a heap where they were left,
        // often where play goes on, and every search there would walk the heap only to refuse it.
        // Out there each gets a cell of a grid of its own, in turn: boxes on one spot make the
        // tree a chain that every insertion walks down. Coming back sets the box it has then.
        if (btBroadphaseProxy* proxy = o->getBroadphaseHandle()) {
            const uint32_t k = shelved++;
            const btVector3 cell(kNowhere + btScalar(k % 32) * 2, kNowhere + btScalar(k / 32 % 32) * 2,
                                 kNowhere + btScalar(k / 1024 % 32) * 2);
            m_broadphasePairCache->setAabb(proxy, cell, cell + btVector3(1, 1, 1), m_dispatcher1);
        }
    }
    void Unshelve(btCollisionObject* o) {
        if (o->getWorldArrayIndex() >= 0) return;
        o->setWorldArrayIndex(m_collisionObjects.size());
        m_collisionObjects.push_back(o);
        auto* body = btRigidBody::upcast(o);
        if (body && !body->isStaticObject()) PutInBodies(body);
    }
    // The library finds a body in its list of moving bodies by walking the list; here each
    // body keeps its place in the list (its third user index), so taking one out of a list of
    // thousands, as a scene's unload or a pool does, costs the same as out of a few.
    void addRigidBody(btRigidBody* body) override {
        btSoftRigidDynamicsWorld::addRigidBody(body);
        NoteAdded(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btSoftRigidDynamicsWorld::addRigidBody(body, group, mask);
        NoteAdded(body);
    }
    void removeRigidBody(btRigidBody* body) override {
        TakeOutOfBodies(body);
        btCollisionWorld::removeCollisionObject(body);
    }
    void NoteAdded(btRigidBody* body) {
        const int last = m_nonStaticRigidBodies.size() - 1;
        body->setUserIndex3(last >= 0 && m_nonStaticRigidBodies[last] == body ? last : -1);
    }
    void PutInBodies(btRigidBody* body) {
        body->setUserIndex3(m_nonStaticRigidBodies.size());
        m_nonStaticRigidBodies.push_back(body);
    }
    void TakeOutOfBodies(btRigidBody* body) {
        // No place: static, parked, or never added.
        int i = body->getUserIndex3();
        if (i < 0) return;
        if (i >= m_nonStaticRigidBodies.size() || m_nonStaticRigidBodies[i] != body)
            i = m_nonStaticRigidBodies.findLinearSearch(body);
        if (i >= m_nonStaticRigidBodies.size()) return;
        const int last = m_nonStaticRigidBodies.size() - 1;
        m_nonStaticRigidBodies.swap(i, last);
        m_nonStaticRigidBodies[i]->setUserIndex3(i);
        m_nonStaticRigidBodies.pop_back();
        body->setUserIndex3(-1);
    }
    // The broadphase moves a proxy whose box went unset for a step from its tree of moving proxies
    // to one of resting ones, and back when the box is set again, which allocates a node. Resting
    // boxes are never set here, so every wake would allocate; keeping the broadphase on its first
    // stage (and moving anything set at the other one onto it) means nothing ever ages out.
    void PinStage() {
        tree->m_stageCurrent = 0;
        while (btDbvtProxy* p = tree->m_stageRoots[1])
            tree->setAabb(p, p->m_aabbMin, p->m_aabbMax, m_dispatcher1);
    }
};

// The library fills a compound's tree one child at a time, and children on one spot or in a row
// make it a list, so filling it costs the square of their number. Bodies of more parts than this
// go without: each pair and ray they are in tests every part, and loading them stays linear.
constexpr int kMostTreeParts = 256;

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

glm::vec3 ClampToBox(const glm::vec3& p, const glm::vec3& h) { return glm::clamp(p, -h, h); }

// Exact sphere-against-part tests; the broadphase has only said the boxes meet.
bool SphereTouches(Collider::ShapeKind kind, const glm::vec3& dims, const btTransform& pose,
                   const btVector3& center, float radius) {
    switch (kind) {
    case Collider::ShapeKind::Sphere: {
        float r = dims.x + radius;
        return (center - pose.getOrigin()).length2() <= r * r;
    }
    case Collider::ShapeKind::Box: {
        glm::vec3 local = ToGlm(pose.invXform(center));
        glm::vec3 d = local - ClampToBox(local, dims);
        return glm::dot(d, d) <= radius * radius;
    }
    case Collider::ShapeKind::Capsule: {
        btVector3 axis = pose.getBasis().getColumn(static_cast<int>(dims.z));
        btVector3 rel = center - pose.getOrigin();
        float t = std::clamp(static_cast<float>(rel.dot(axis)), -dims.y, dims.y);
        float r = dims.x + radius;
        return (rel - axis * t).length2() <= r * r;
    }
    }
    return false;
}

template <class Alive> void NotifyObject(GameObject& object, const Alive& alive, const Ref<Collider>& other) {
    for (size_t i = 0;; ++i) {
        // A handler may destroy either side or add components; look again before every call.
        if (!alive || !other) return;
        auto& components = object.components();
        if (i >= components.size()) return;
        Component* c = components[i].get();
        if (c->isDestroyed()) continue;
        CallHook("OnTriggerEnter", c, [c, &other] { c->OnTriggerEnter(*other.Get()); });
    }
}

// Both sides of a trigger entry hear of it: the collider's object and, when the collider is a part
// of a body on another object, the body's object too.
void Notify(Collider* self, Collider* other) {
    Ref<Collider> selfRef(self), otherRef(other);
    Ref<Rigidbody> body(self->attachedRigidbody());
    GameObject* bodyObject = body ? &body->gameObject() : nullptr;
    NotifyObject(self->gameObject(), selfRef, otherRef);
    if (bodyObject && body && selfRef && bodyObject != &selfRef->gameObject())
        NotifyObject(*bodyObject, body, otherRef);
}

} // namespace

// Declared in the order they lean on each other, so they are freed the other way round: the world
// last made goes first.
struct PhysicsWorld::Impl {
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    LayerFilter filter;
    CrowdBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    RopeSolver softSolver;
    btEmptyShape emptyShape;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config, &softSolver};
    mutable std::vector<const btDbvtNode*> stack;

    BulletDeleter InWorld() { return BulletDeleter{&world}; }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->world.softSolver = &impl_->softSolver;
    impl_->world.tree = &impl_->broadphase.others();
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

void PhysicsWorld::ReinsertAll() {
    // Layers that meet neither themselves nor each other share the crowd's tree: the lowest such
    // layers first, each joining while it meets none of those already in.
    uint32_t crowd = 0;
    for (uint32_t layer = 0; layer < 32; ++layer)
        if (!(masks_[layer] & (crowd | (1u << layer)))) crowd |= 1u << layer;
    impl_->broadphase.SetCrowdLayers(crowd);
    for (Rigidbody* rb : bodies_)
        if (rb->body_->getBroadphaseHandle()) {
            impl_->world.removeRigidBody(rb->body_.get());
            Enter(rb->body_.get());
        }
    for (Collider* c : colliders_)
        if (c->object_ && c->object_->getBroadphaseHandle()) {
            impl_->world.removeCollisionObject(c->object_.get());
            Enter(c->object_.get());
        }
}

void PhysicsWorld::Flush() const {
    // Queries are const to those who ask, but the world itself is not: it finishes its own
    // deferred work before it answers. Shapes first, so bodies enter with their final ones.
    auto* self = const_cast<PhysicsWorld*>(this);
    while (!reshapeBodies_.empty())
        self->RebuildBody(reshapeBodies_.back());
    InScatteredOrder(pendingBodies_, [this](Rigidbody* rb) { Enter(rb->body_.get()); });
    pendingBodies_.clear();
    InScatteredOrder(pendingStatics_, [this](Collider* c) { Enter(c->object_.get()); });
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

void PhysicsWorld::Unpend(Rigidbody* rb) {
    size_t i = rb->pendingSlot_;
    if (!rb->body_ || rb->body_->getBroadphaseHandle() || i >= pendingBodies_.size() ||
        pendingBodies_[i] != rb)
        return;
    pendingBodies_[i] = pendingBodies_.back();
    pendingBodies_[i]->pendingSlot_ = i;
    pendingBodies_.pop_back();
}

void PhysicsWorld::Unpend(Collider* c) {
    size_t i = c->pendingSlot_;
    if (!c->object_ || c->object_->getBroadphaseHandle() || i >= pendingStatics_.size() ||
        pendingStatics_[i] != c)
        return;
    pendingStatics_[i] = pendingStatics_.back();
    pendingStatics_[i]->pendingSlot_ = i;
    pendingStatics_.pop_back();
}

// ---- registration -------------------------------------------------------------------------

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
    MakeRoomFor(impl_->stack, colliders_.size() + parkedColliders_.size() + bodies_.size() +
                                  parkedBodies_.size() + ropes_.size() + 2);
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
    c->shape_.reset();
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

void PhysicsWorld::MarkReshape(Rigidbody* rb) {
    if (rb->parked_) {
        EvictBody(rb);
        return;
    }
    SlotList::Add(reshapeBodies_, rb, &Rigidbody::reshapeSlot_);
}

void PhysicsWorld::UnlistReshape(Rigidbody* rb) {
    SlotList::Remove(reshapeBodies_, rb, &Rigidbody::reshapeSlot_);
}

void PhysicsWorld::FinishReshape(Rigidbody* rb) {
    if (rb->reshapeSlot_ != Rigidbody::kNotListed) RebuildBody(rb);
}

void PhysicsWorld::ForgetPartShape(Rigidbody* rb, Collider* c) {
    btRigidBody* body = rb->body_.get();
    if (!body) return;
    if (body->getCollisionShape() == c->shape_.get()) {
        body->setCollisionShape(&impl_->emptyShape);
    } else if (rb->compound_ && c->childIndex_ >= 0 && c->childIndex_ < rb->compound_->getNumChildShapes()) {
        btCompoundShapeChild& child = rb->compound_->getChildList()[c->childIndex_];
        child.m_childShape = &impl_->emptyShape;
        child.m_childShapeType = impl_->emptyShape.getShapeType();
    }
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

void PhysicsWorld::BuildShape(Collider* c) {
    glm::vec3 scale = c->transform().lossyScale();
    c->Measure(scale);
    c->builtScale_ = scale;
    const glm::vec3& d = c->dims_;
    switch (c->kind_) {
    case Collider::ShapeKind::Box: c->shape_.reset(new btBoxShape(ToBt(d))); break;
    case Collider::ShapeKind::Sphere: c->shape_.reset(new btSphereShape(d.x)); break;
    case Collider::ShapeKind::Capsule:
        switch (static_cast<int>(d.z)) {
        case 0: c->shape_.reset(new btCapsuleShapeX(d.x, 2 * d.y)); break;
        case 2: c->shape_.reset(new btCapsuleShapeZ(d.x, 2 * d.y)); break;
        default: c->shape_.reset(new btCapsuleShape(d.x, 2 * d.y)); break;
        }
        break;
    }
    c->shape_->setUserPointer(c);
}

void PhysicsWorld::RebuildBody(Rigidbody* rb, Collider* reshape) {
    if (rb->parked_) {
        EvictBody(rb);
        return;
    }
    UnlistReshape(rb);
    btRigidBody* body = rb->body_.get();
    bool inWorld = body->getBroadphaseHandle() != nullptr;
    if (inWorld) impl_->world.removeRigidBody(body);
    // The body lets go of its shapes before any of them is freed.
    body->setCollisionShape(&impl_->emptyShape);
    rb->compound_.reset();
    if (reshape) BuildShape(reshape);

    Collider* single = nullptr;
    int solids = 0;
    float friction = -1.f;
    for (Collider* c : rb->colliders_)
        if (!c->isTrigger_) {
            ++solids;
            single = c;
            friction = friction < 0.f ? c->friction_ : std::min(friction, c->friction_);
        }
    body->setFriction(friction < 0.f ? 0.5f : std::max(friction, 0.f));
    Transform& bt = rb->transform();
    if (solids == 1 && &single->gameObject() == &rb->gameObject() && single->center_ == glm::vec3(0)) {
        body->setCollisionShape(single->shape_.get());
        single->childIndex_ = -1;
    } else if (solids > 0) {
        rb->compound_.reset(new btCompoundShape(solids > 8 && solids <= kMostTreeParts, solids));
        glm::quat inv = glm::inverse(bt.rotation());
        for (Collider* c : rb->colliders_) {
            if (c->isTrigger_) continue;
            Transform& ct = c->transform();
            glm::vec3 p = inv * (ct.TransformPoint(c->center_) - bt.position());
            glm::quat q = inv * ct.rotation();
            c->childIndex_ = rb->compound_->getNumChildShapes();
            rb->compound_->addChildShape(ToBt(p, q), c->shape_.get());
        }
        body->setCollisionShape(rb->compound_.get());
    }
    for (Collider* c : rb->colliders_)
        if (!c->isTrigger_) c->seenVersion_ = c->transform().version();

    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rb->isKinematic_) {
        body->setMassProps(0.f, btVector3(0, 0, 0));
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        float mass = std::max(rb->mass_, 1e-6f);
        btVector3 inertia(0, 0, 0);
        if (body->getCollisionShape() == &impl_->emptyShape)
            inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
        else
            body->getCollisionShape()->calculateLocalInertia(mass, inertia);
        body->setCollisionFlags(flags);
        body->setMassProps(mass, inertia);
        if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
    }
    body->updateInertiaTensor();
    ApplyContinuousCollision(rb);
    if (rb->useGravity_)
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    if (inWorld) Enter(body);
    rb->ApplyFactors();
    body->activate(true);
}

void PhysicsWorld::ApplyContinuousCollision(Rigidbody* rb) {
    btRigidBody* body = rb->body_.get();
    const btCollisionShape* shape = body->getCollisionShape();
    if (!rb->continuousCollision_ || rb->isKinematic_ || shape == &impl_->emptyShape) {
        body->setCcdMotionThreshold(0.f);
        return;
    }
    // A step longer than the body's thinnest half is swept with a sphere a little inside it: the
    // sweep stops it at the first face in the way, which a discrete step would have jumped.
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const btScalar thinnest = std::max(half[half.minAxis()], btScalar(1e-3));
    body->setCcdMotionThreshold(thinnest);
    body->setCcdSweptSphereRadius(thinnest * 0.9f);
}

void PhysicsWorld::ColliderShapeChanged(Collider* c) {
    if (c->parked_) {
        RemoveCollider(c);
        return;
    }
    if (c->owner_ && !c->object_) {
        RebuildBody(c->owner_, c);
        return;
    }
    if (btCollisionObject* o = c->object_.get()) {
        bool inWorld = o->getBroadphaseHandle() != nullptr;
        if (inWorld) impl_->world.removeCollisionObject(o);
        BuildShape(c);
        o->setCollisionShape(c->shape_.get());
        Transform& t = c->transform();
        o->setWorldTransform(ToBt(t.TransformPoint(c->center_), t.rotation()));
        if (inWorld) Enter(o);
    }
}

void PhysicsWorld::ForgetTriggerPairs(const Collider* c) {
    uint64_t id = c->instanceId();
    auto gone = [id](const TriggerPair& p) { return p.a == id || p.b == id; };
    touchingBefore_.erase(std::remove_if(touchingBefore_.begin(), touchingBefore_.end(), gone),
                          touchingBefore_.end());
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(), gone), touching_.end());
}

void PhysicsWorld::RefreshLayer(Collider* c) {
    int layer = std::clamp(c->gameObject().layer(), 0, 31);
    if (layer == c->layer_) return;
    c->layer_ = layer;
    if (btCollisionObject* o = c->object_.get()) {
        o->setUserIndex(layer);
        if (o->getBroadphaseHandle()) {
            // Bodies resting on scenery that they no longer meet would stay asleep in the air.
            WakeTouching(o);
            impl_->world.removeCollisionObject(o);
            Enter(o);
        }
    }
}

// ---- parking ---------------------------------------------------------------------------------

template <class T> void PhysicsWorld::List(std::vector<T*>& list, T* item) {
    item->slot_ = list.size();
    list.push_back(item);
}
template <class T> void PhysicsWorld::Unlist(std::vector<T*>& list, T* item) {
    T* last = list.back();
    list[item->slot_] = last;
    last->slot_ = item->slot_;
    list.pop_back();
}

namespace {
// Whether a part parked with its body comes back when the body does: its object and those up to
// the body's are switched on, and so is the collider.
bool ReturnsWith(const Collider* c, const Rigidbody* rb) {
    for (const Transform* t = &c->transform(); t && t != &rb->transform(); t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return c->enabled() && !c->isDestroyed();
}
} // namespace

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

void PhysicsWorld::ParkRigidbody(Rigidbody* rb) {
    // It comes back as it left: with the parts it had when it was switched off.
    FinishReshape(rb);
    btRigidBody* body = rb->body_.get();
    for (Rope* rope : ropes_)
        rope->ForgetBody(body);
    Unlist(bodies_, rb);
    List(parkedBodies_, rb);
    rb->parked_ = true;
    rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
    Undirty(rb);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    Withdraw(body);
}

void PhysicsWorld::UnparkRigidbody(Rigidbody* rb) {
    Unlist(parkedBodies_, rb);
    List(bodies_, rb);
    rb->parked_ = false;
    // Parts switched off while the body was away stay off: the body comes back without them.
    for (size_t i = 0; i < rb->colliders_.size();) {
        Collider* c = rb->colliders_[i];
        if (!c->parked_ || ReturnsWith(c, rb)) {
            ++i;
            continue;
        }
        rb->colliders_.erase(rb->colliders_.begin() + static_cast<std::ptrdiff_t>(i));
        c->owner_ = nullptr;
        if (!c->object_) {
            ForgetPartShape(rb, c);
            MarkReshape(rb);
        }
        EvictCollider(c);
    }
    btRigidBody* body = rb->body_.get();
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
    body->forceActivationState(rb->isKinematic_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body->setUserIndex(std::clamp(rb->gameObject().layer(), 0, 31));
    // It has no pairs while parked, so a new layer needs only new bits.
    SetFilterBits(body);
    rb->seenVersion_ = t.version();
    Reseek(body);
    // Its damping may be for another step length, and a move asked for while it was away waits.
    MarkDirty(rb);
}

void PhysicsWorld::ParkCollider(Collider* c) {
    ForgetTriggerPairs(c);
    Undirty(c);
    Unlist(colliders_, c);
    List(parkedColliders_, c);
    c->parked_ = true;
    if (c->object_) Withdraw(c->object_.get());
}

void PhysicsWorld::UnparkCollider(Collider* c) {
    Unlist(parkedColliders_, c);
    List(colliders_, c);
    c->parked_ = false;
    if (btCollisionObject* o = c->object_.get()) {
        Transform& t = c->transform();
        o->setWorldTransform(ToBt(t.TransformPoint(c->center_), t.rotation()));
        o->forceActivationState(c->owner_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        c->seenVersion_ = t.version();
        SetFilterBits(o);
        Reseek(o);
    }
    RefreshLayer(c);
    // A body listed after its colliders on their object is switched on later in the same pass and
    // brings its parts back with it; looking for another owner now would evict it.
    if (Rigidbody* owner = c->owner_; owner && owner->parked_ && &owner->gameObject() == &c->gameObject() &&
                                      owner->enabled() && !owner->isDestroyed() &&
                                      owner->gameObject().activeInHierarchy())
        return;
    // It may have been moved under another body, or out from under its own, while it was away.
    ResolveOwner(c);
}

void PhysicsWorld::EvictBody(Rigidbody* rb) {
    for (Rope* rope : ropes_)
        rope->ForgetBody(rb->body_.get());
    Unpend(rb);
    Undirty(rb);
    UnlistReshape(rb);
    UnlistBodyOn(rb);
    rb->StopWatching();
    // The body leaves the world before the shapes it uses are freed.
    rb->body_.reset();
    rb->compound_.reset();
    std::vector<Collider*> parts;
    parts.swap(rb->colliders_);
    Unlist(rb->parked_ ? parkedBodies_ : bodies_, rb);
    rb->parked_ = false;
    rb->world_ = nullptr;
    for (Collider* c : parts) {
        c->owner_ = nullptr;
        if (c->parked_) {
            EvictCollider(c);
        } else {
            // A part still switched on (its body went while it was coming back) finds a new place.
            c->childIndex_ = -1;
            DetachFromWorld(c);
            ResolveOwner(c);
        }
    }
}

void PhysicsWorld::EvictCollider(Collider* c) {
    if (Rigidbody* owner = c->owner_) {
        auto& list = owner->colliders_;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        c->owner_ = nullptr;
    }
    if (c->isTrigger_) --triggerCount_;
    Unpend(c);
    Undirty(c);
    c->StopWatching();
    c->object_.reset();
    c->shape_.reset();
    c->childIndex_ = -1;
    Unlist(c->parked_ ? parkedColliders_ : colliders_, c);
    c->parked_ = false;
    c->world_ = nullptr;
}

// ---- the step -------------------------------------------------------------------------------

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

void PhysicsWorld::CollectTriggerPairs() {
    touching_.clear();
    // Most steps of a lane have no trigger in the world; the contact walk would find nothing.
    if (triggerCount_ == 0) return;
    btDispatcher& dispatcher = impl_->dispatcher;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!IsTriggerObject(o0) && !IsTriggerObject(o1)) continue;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > 0.f) continue;
            Collider* a = ColliderOf(o0, pt.m_index0);
            Collider* b = ColliderOf(o1, pt.m_index1);
            if (!a || !b || (!a->isTrigger_ && !b->isTrigger_)) continue;
            if (a->instanceId() > b->instanceId()) std::swap(a, b);
            touching_.push_back({a->instanceId(), b->instanceId(), a, b});
        }
    }
    std::sort(touching_.begin(), touching_.end());
    touching_.erase(std::unique(touching_.begin(), touching_.end()), touching_.end());
}

void PhysicsWorld::DispatchTriggers() {
    pendingTriggers_.clear();
    auto before = touchingBefore_.begin();
    for (const TriggerPair& p : touching_) {
        while (before != touchingBefore_.end() && *before < p)
            ++before;
        if (before != touchingBefore_.end() && *before == p) continue;
        pendingTriggers_.push_back({Ref<Collider>(p.colliderA), Ref<Collider>(p.colliderB)});
    }
    std::swap(touching_, touchingBefore_);
    if (pendingTriggers_.empty() || dispatching_) return;
    dispatching_ = true;
    for (size_t i = 0; i < pendingTriggers_.size(); ++i) {
        Collider* a = pendingTriggers_[i].a.Get();
        Collider* b = pendingTriggers_[i].b.Get();
        if (a && b) Notify(a, b);
        a = pendingTriggers_[i].a.Get();
        b = pendingTriggers_[i].b.Get();
        if (a && b) Notify(b, a);
    }
    dispatching_ = false;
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

// ---- queries --------------------------------------------------------------------------------

int PhysicsWorld::pairCount() const {
    return impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
}

bool PhysicsWorld::HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers_
                                                   : q == QueryTriggerInteraction::Collide;
}

bool PhysicsWorld::Accepts(const Collider* c, uint32_t layerMask, bool hitTriggers) const {
    return c && !c->parked_ && !(c->owner_ && c->owner_->parked_) && ((layerMask >> c->layer_) & 1u) &&
           (hitTriggers || !c->isTrigger_);
}

template <class F> void PhysicsWorld::ForEachInBox(const btVector3& lo, const btVector3& hi, F&& f) const {
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    auto& stack = impl_->stack;
    for (const btDbvt* set : impl_->broadphase.trees()) {
        if (!set->m_root) continue;
        stack.clear();
        stack.push_back(set->m_root);
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            if (!Intersect(node->volume, volume)) continue;
            if (node->isinternal()) {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                continue;
            }
            auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
            if (!f(static_cast<btCollisionObject*>(proxy->m_clientObject))) return;
        }
    }
}

void PhysicsWorld::WakeTouching(const btCollisionObject* o) {
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    ForEachInBox(proxy->m_aabbMin, proxy->m_aabbMax, [o](btCollisionObject* other) {
        if (other != o && IsDynamicBody(other) && !Parked(other)) other->activate();
        return true;
    });
}

template <class F>
void PhysicsWorld::ForEachSphereHit(const glm::vec3& center, float radius, uint32_t layerMask,
                                    bool hitTriggers, F&& f) const {
    Flush();
    btVector3 c = ToBt(center);
    btVector3 r(radius, radius, radius);
    auto visit = [&](const btCollisionObject* o) {
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& pose = o->getWorldTransform();
        if (shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                auto* part = static_cast<Collider*>(compound->getChildShape(i)->getUserPointer());
                if (Accepts(part, layerMask, hitTriggers) &&
                    SphereTouches(part->kind_, part->dims_, pose * compound->getChildTransform(i), c,
                                  radius) &&
                    !f(part))
                    return false;
            }
            return true;
        }
        auto* part = static_cast<Collider*>(shape->getUserPointer());
        if (Accepts(part, layerMask, hitTriggers) && SphereTouches(part->kind_, part->dims_, pose, c, radius))
            return f(part);
        return true;
    };
    ForEachInBox(c - r, c + r, visit);
}

namespace {
bool ByCreation(const Collider* a, const Collider* b) { return a->instanceId() < b->instanceId(); }
} // namespace

void PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                 uint32_t layerMask, QueryTriggerInteraction triggers) const {
    out.clear();
    ForEachSphereHit(center, radius, layerMask, HitTriggers(triggers), [&](Collider* c) {
        out.push_back(c);
        return true;
    });
    std::sort(out.begin(), out.end(), ByCreation);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, Collider** results, int capacity,
                                uint32_t layerMask, QueryTriggerInteraction triggers) const {
    OverlapSphere(center, radius, queryScratch_, layerMask, triggers);
    int n = std::min(capacity, static_cast<int>(queryScratch_.size()));
    std::copy_n(queryScratch_.begin(), std::max(n, 0), results);
    return std::max(n, 0);
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                               QueryTriggerInteraction triggers) const {
    bool any = false;
    ForEachSphereHit(center, radius, layerMask, HitTriggers(triggers), [&](Collider*) {
        any = true;
        return false;
    });
    return any;
}

namespace {
struct NearestRay : btCollisionWorld::RayResultCallback {
    const PhysicsWorld* world;
    uint32_t mask;
    bool hitTriggers;
    bool (*accepts)(const PhysicsWorld*, const Collider*, uint32_t, bool);
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->isCompound()) return true;
        return accepts(world, static_cast<const Collider*>(shape->getUserPointer()), mask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ColliderOf(r.m_collisionObject, child);
        if (!accepts(world, c, mask, hitTriggers)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
} // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) const {
    float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0)) return false;
    // The library works in single precision; a ray a hundred kilometres long is long enough.
    float reach = std::min(maxDistance, 1e5f);
    glm::vec3 dir = direction / len;
    NearestRay cb;
    cb.world = this;
    cb.mask = layerMask;
    cb.hitTriggers = HitTriggers(triggers);
    cb.accepts = [](const PhysicsWorld* w, const Collider* c, uint32_t m, bool t) {
        return w->Accepts(c, m, t);
    };
    Flush();
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    impl_->world.rayTest(from, to, cb);
    if (!cb.collider) return false;
    hit.collider = cb.collider;
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(ToGlm(cb.normal));
    return true;
}

} // namespace Engine
