#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SlotList.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {

// The library fills a compound's tree one child at a time, and children on one spot or in a row
// make it a list, so filling it costs the square of their number. Bodies of more parts than this
// go without: each pair and ray they are in tests every part, and loading them stays linear.
constexpr int kMostTreeParts = 256;

// Makes the shape a T, in the old one's place when that was a T too: a part whose object is scaled
// gets its shape built again at every change of scale (a caught coin shrinking as it is paid), and
// each would have taken a block from the heap. Nothing holds the old shape by then: its body and
// compound have let go of it, and so has its world's object.
template <class T, class... Args> void MakeShape(BulletPtr<btCollisionShape>& shape, Args... args) {
    btCollisionShape* old = shape.get();
    if (old && typeid(*old) == typeid(T)) {
        old->~btCollisionShape();
        new (old) T(args...);
        return;
    }
    shape.reset(new T(args...));
}

} // namespace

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

void PhysicsWorld::BuildShape(Collider* c) {
    glm::vec3 scale = c->transform().lossyScale();
    c->Measure(scale);
    c->builtScale_ = scale;
    const glm::vec3& d = c->dims_;
    switch (c->kind_) {
    case Collider::ShapeKind::Box: MakeShape<btBoxShape>(c->shape_, ToBt(d)); break;
    case Collider::ShapeKind::Sphere: MakeShape<btSphereShape>(c->shape_, d.x); break;
    case Collider::ShapeKind::Capsule:
        switch (static_cast<int>(d.z)) {
        case 0: MakeShape<btCapsuleShapeX>(c->shape_, d.x, 2 * d.y); break;
        case 2: MakeShape<btCapsuleShapeZ>(c->shape_, d.x, 2 * d.y); break;
        default: MakeShape<btCapsuleShape>(c->shape_, d.x, 2 * d.y); break;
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
    // A part scaled since its shape was built (in the frame its body came, say) is built at its
    // scale now: the parts are marked seen below, so its own sync would no longer look.
    for (Collider* c : rb->colliders_)
        if (c != reshape && !c->isTrigger_ && c->transform().lossyScale() != c->builtScale_) BuildShape(c);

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

} // namespace Engine
