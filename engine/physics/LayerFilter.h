#pragma once
#include "engine/physics/BulletMath.h"
#include "engine/physics/WorldObjectKind.h"

namespace Engine {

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
        BodyRecord* ra = OwnerOf(a);
        BodyRecord* rb = OwnerOf(b);
        if (ra == rb) return false;
        if (IsTriggerObject(a) || IsTriggerObject(b)) return true;
        return IsDynamicBody(a) || IsDynamicBody(b);
    }
};

} // namespace Engine
