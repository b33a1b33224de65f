#pragma once
#include "engine/physics/BodyRecord.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/ColliderRecord.h"

// What the physics world's collision objects stand for, and what it reads back from them. Only the
// world's own sources include this.
namespace Engine {

// What a collision object stands for, kept in its user index 2.
enum ObjectKind : int { kStaticCollider = 0, kBody = 1, kBodyTrigger = 2, kRope = 3 };

inline BodyRecord* OwnerOf(const btCollisionObject* o) {
    switch (o->getUserIndex2()) {
    case kBody: return static_cast<BodyRecord*>(o->getUserPointer());
    case kBodyTrigger: return static_cast<ColliderRecord*>(o->getUserPointer())->owner;
    default: return nullptr;
    }
}

inline bool IsDynamicBody(const btCollisionObject* o) {
    return o->getUserIndex2() == kBody && !o->isStaticOrKinematicObject();
}
// A parked object keeps its proxy but meets nothing: no group and no mask.
inline bool Parked(const btCollisionObject* o) { return o->getActivationState() == DISABLE_SIMULATION; }
inline bool IsTriggerObject(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// The collider behind one part of a collision object: a compound's child, or the object's shape.
inline ColliderRecord* ColliderOf(const btCollisionObject* o, int childIndex) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        return static_cast<ColliderRecord*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<ColliderRecord*>(shape->getUserPointer());
}

} // namespace Engine
