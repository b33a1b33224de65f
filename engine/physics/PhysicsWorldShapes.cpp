#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "engine/physics/BodyRecord.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRecord.h"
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

// The shelf of spare shapes a collider's shape goes to: one per library type.
size_t SpareShelf(Collider::ShapeKind kind, const glm::vec3& dims) {
    switch (kind) {
    case Collider::ShapeKind::Box: return 0;
    case Collider::ShapeKind::Sphere: return 1;
    case Collider::ShapeKind::Capsule:
        return 2 + static_cast<size_t>(std::clamp(static_cast<int>(dims.z), 0, 2));
    }
    return 0;
}

glm::vec3 LinearFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::FreezePositionX) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::FreezePositionY) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0.f : 1.f};
}

glm::vec3 AngularFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0.f : 1.f};
}

} // namespace

void PhysicsWorld::RebuildBody(uint32_t body) { RebuildBody(&Body(body)); }

void PhysicsWorld::FinishReshape(uint32_t body) { FinishReshape(&Body(body)); }

void PhysicsWorld::ColliderShapeChanged(uint32_t collider) { ColliderShapeChanged(&Part(collider)); }

void PhysicsWorld::ApplyFactors(uint32_t body) { ApplyFactors(&Body(body)); }

void PhysicsWorld::ApplyFactors(BodyRecord* rb) {
    const RigidbodyConstraints constraints = rb->component->constraints();
    btVector3 lin = ToBt(LinearFactor(constraints)), ang = ToBt(AngularFactor(constraints));
    btRigidBody* body = rb->body.get();
    body->setLinearFactor(lin);
    body->setAngularFactor(ang);
    body->setLinearVelocity(body->getLinearVelocity() * lin);
    body->setAngularVelocity(body->getAngularVelocity() * ang);
}

void PhysicsWorld::KeepSpareShape(ColliderRecord* c) {
    if (!c->shape) return;
    auto& shelf = spareShapes_[SpareShelf(c->kind, c->dims)];
    // No more are kept than colliders are registered; the room for them was made as they joined.
    if (shelf.size() < colliders_.size() + parkedColliders_.size()) shelf.push_back(std::move(c->shape));
    c->shape.reset();
}

void PhysicsWorld::TakeSpareShape(ColliderRecord* c) {
    auto& shelf = spareShapes_[SpareShelf(c->kind, c->dims)];
    if (shelf.empty()) return;
    c->shape = std::move(shelf.back());
    shelf.pop_back();
}

void PhysicsWorld::MarkReshape(BodyRecord* rb) {
    if (rb->parked) {
        EvictBody(rb);
        return;
    }
    SlotList::Add(reshapeBodies_, rb, &BodyRecord::reshapeSlot);
}

void PhysicsWorld::UnlistReshape(BodyRecord* rb) {
    SlotList::Remove(reshapeBodies_, rb, &BodyRecord::reshapeSlot);
}

void PhysicsWorld::FinishReshape(BodyRecord* rb) {
    if (rb->reshapeSlot != BodyRecord::kNotListed) RebuildBody(rb);
}

void PhysicsWorld::ForgetPartShape(BodyRecord* rb, ColliderRecord* c) {
    btRigidBody* body = rb->body.get();
    if (!body) return;
    if (body->getCollisionShape() == c->shape.get()) {
        body->setCollisionShape(&impl_->emptyShape);
    } else if (rb->compound && c->childIndex >= 0 && c->childIndex < rb->compound->getNumChildShapes()) {
        btCompoundShapeChild& child = rb->compound->getChildList()[c->childIndex];
        child.m_childShape = &impl_->emptyShape;
        child.m_childShapeType = impl_->emptyShape.getShapeType();
    }
}

void PhysicsWorld::BuildShape(ColliderRecord* c) {
    glm::vec3 scale = c->transform().lossyScale();
    const Collider::ShapeSize size = c->component->MeasureAt(scale);
    c->kind = size.kind;
    c->dims = size.dims;
    c->builtScale = scale;
    const glm::vec3& d = c->dims;
    // A collider that comes back takes a shape of its kind that another one (or it) left.
    if (!c->shape) TakeSpareShape(c);
    switch (c->kind) {
    case Collider::ShapeKind::Box: MakeShape<btBoxShape>(c->shape, ToBt(d)); break;
    case Collider::ShapeKind::Sphere: MakeShape<btSphereShape>(c->shape, d.x); break;
    case Collider::ShapeKind::Capsule:
        switch (static_cast<int>(d.z)) {
        case 0: MakeShape<btCapsuleShapeX>(c->shape, d.x, 2 * d.y); break;
        case 2: MakeShape<btCapsuleShapeZ>(c->shape, d.x, 2 * d.y); break;
        default: MakeShape<btCapsuleShape>(c->shape, d.x, 2 * d.y); break;
        }
        break;
    }
    c->shape->setUserPointer(c);
}

void PhysicsWorld::RebuildBody(BodyRecord* rb, ColliderRecord* reshape) {
    if (rb->parked) {
        EvictBody(rb);
        return;
    }
    UnlistReshape(rb);
    btRigidBody* body = rb->body.get();
    bool inWorld = body->getBroadphaseHandle() != nullptr;
    if (inWorld) impl_->world.removeRigidBody(body);
    // The body lets go of its shapes before any of them is freed.
    body->setCollisionShape(&impl_->emptyShape);
    rb->compound.reset();
    if (reshape) BuildShape(reshape);
    // A part scaled since its shape was built (in the frame its body came, say) is built at its
    // scale now: the parts are marked seen below, so its own sync would no longer look.
    for (ColliderRecord* c : rb->parts)
        if (c != reshape && !c->isTrigger() && c->transform().lossyScale() != c->builtScale) BuildShape(c);

    ColliderRecord* single = nullptr;
    int solids = 0;
    float friction = -1.f;
    for (ColliderRecord* c : rb->parts)
        if (!c->isTrigger()) {
            ++solids;
            single = c;
            friction =
                friction < 0.f ? c->component->friction() : std::min(friction, c->component->friction());
        }
    body->setFriction(friction < 0.f ? 0.5f : std::max(friction, 0.f));
    Transform& bt = rb->transform();
    if (solids == 1 && &single->gameObject() == &rb->gameObject() &&
        single->component->center() == glm::vec3(0)) {
        body->setCollisionShape(single->shape.get());
        single->childIndex = -1;
    } else if (solids > 0) {
        rb->compound.reset(new btCompoundShape(solids > 8 && solids <= kMostTreeParts, solids));
        glm::quat inv = glm::inverse(bt.rotation());
        for (ColliderRecord* c : rb->parts) {
            if (c->isTrigger()) continue;
            Transform& ct = c->transform();
            glm::vec3 p = inv * (ct.TransformPoint(c->component->center()) - bt.position());
            glm::quat q = inv * ct.rotation();
            c->childIndex = rb->compound->getNumChildShapes();
            rb->compound->addChildShape(ToBt(p, q), c->shape.get());
        }
        body->setCollisionShape(rb->compound.get());
    }
    for (ColliderRecord* c : rb->parts)
        if (!c->isTrigger()) c->seenVersion = c->transform().version();

    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rb->component->isKinematic()) {
        body->setMassProps(0.f, btVector3(0, 0, 0));
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        float mass = std::max(rb->component->mass(), 1e-6f);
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
    if (rb->component->useGravity())
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    if (inWorld) Enter(body);
    ApplyFactors(rb);
    body->activate(true);
}

void PhysicsWorld::ApplyContinuousCollision(BodyRecord* rb) {
    btRigidBody* body = rb->body.get();
    const btCollisionShape* shape = body->getCollisionShape();
    if (!rb->component->continuousCollision() || rb->component->isKinematic() ||
        shape == &impl_->emptyShape) {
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

void PhysicsWorld::ColliderShapeChanged(ColliderRecord* c) {
    if (c->parked) {
        RemoveCollider(c);
        return;
    }
    if (c->owner && !c->object) {
        RebuildBody(c->owner, c);
        return;
    }
    if (btCollisionObject* o = c->object.get()) {
        bool inWorld = o->getBroadphaseHandle() != nullptr;
        if (inWorld) impl_->world.removeCollisionObject(o);
        BuildShape(c);
        o->setCollisionShape(c->shape.get());
        Transform& t = c->transform();
        o->setWorldTransform(ToBt(t.TransformPoint(c->component->center()), t.rotation()));
        if (inWorld) Enter(o);
    }
}

} // namespace Engine
