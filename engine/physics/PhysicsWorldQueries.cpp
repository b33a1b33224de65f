/*
 * Answers spatial questions about the physics world: which colliders a sphere touches, what a ray
 * meets first, what box a collider fills. The sphere queries walk the broadphase trees for boxes
 * that meet, pass each part through one shared filter for parking, layer and triggers, then test
 * its exact shape. The ray goes through the library's own ray test, with the same filter applied
 * from its callback. Hits lead back to colliders through the user pointer each shape carries, and
 * bounds, sphere and ray queries call Flush before they read any shape or pose.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/BodyRecord.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRecord.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldObjectKind.h"

namespace Engine {
namespace {

// Nearest point to p in a box centred on the origin with half sizes h; a p already inside comes
// back unchanged.
glm::vec3 ClampToBox(const glm::vec3& p, const glm::vec3& h) { return glm::clamp(p, -h, h); }

// Exact sphere-against-part tests; the broadphase has only said the boxes meet.
bool SphereTouches(Collider::ShapeKind kind, const glm::vec3& dims, const btTransform& pose,
                   const btVector3& center, float radius) {
    // What dims holds depends on the kind: a sphere's radius in x, a box's half sizes, or a
    // capsule's radius in x, half the length of its core segment in y and its axis index in z.
    switch (kind) {
    case Collider::ShapeKind::Sphere: {
        float r = dims.x + radius;
        return (center - pose.getOrigin()).length2() <= r * r;
    }
    case Collider::ShapeKind::Box: {
        // In the box's own frame the test is against an axis-aligned box. With half sizes of 1 and
        // a local centre of (3, 0, 0), the nearest point is (1, 0, 0) and the squared gap 4, so a
        // radius of 2 just touches. A centre inside the box has no gap and touches at any radius.
        glm::vec3 local = ToGlm(pose.invXform(center));
        glm::vec3 d = local - ClampToBox(local, dims);
        return glm::dot(d, d) <= radius * radius;
    }
    case Collider::ShapeKind::Capsule: {
        btVector3 axis = pose.getBasis().getColumn(static_cast<int>(dims.z));
        btVector3 rel = center - pose.getOrigin();
        // The nearest point on the core segment stands in for the capsule, which leaves a sphere
        // test. With a half length of 1 and a centre 3 along the axis, t stops at 1 and the gap is
        // 2; a capsule radius of 0.5 then needs a query radius of at least 1.5.
        float t = std::clamp(static_cast<float>(rel.dot(axis)), -dims.y, dims.y);
        float r = dims.x + radius;
        return (rel - axis * t).length2() <= r * r;
    }
    }
    return false;
}

} // namespace

int PhysicsWorld::pairCount() const {
    return impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
}

Bounds PhysicsWorld::ColliderBounds(uint32_t collider) const {
    // A body's parts find their places in its shape only when the world is next brought up to date.
    Flush();
    const ColliderRecord& c = Part(collider);
    btTransform pose;
    if (c.object) {
        pose = c.object->getWorldTransform();
    } else if (c.owner && c.owner->body) {
        pose = c.owner->body->getWorldTransform();
        // A part whose shape the body wears directly has childIndex -1 and its centre on the
        // body's origin, so the body's pose already fits it.
        if (c.childIndex >= 0 && c.owner->compound)
            pose = pose * c.owner->compound->getChildTransform(c.childIndex);
    } else {
        const Transform& t = c.transform();
        pose = ToBt(t.TransformPoint(c.component->center()), t.rotation());
    }
    btVector3 lo, hi;
    c.shape->getAabb(pose, lo, hi);
    return {ToGlm((lo + hi) * 0.5f), ToGlm(hi - lo)};
}

bool PhysicsWorld::HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers_
                                                   : q == QueryTriggerInteraction::Collide;
}

bool PhysicsWorld::Accepts(const ColliderRecord* c, uint32_t layerMask, bool hitTriggers) const {
    // Parked objects keep their proxies in the broadphase, so queries still come across them and
    // this is where they are turned away. A null record, as from the shape of a body without solid
    // parts, is refused too. Layer 3 passes only if the mask has bit 3 (value 8) set.
    return c && !c->parked && !(c->owner && c->owner->parked) && ((layerMask >> c->layer) & 1u) &&
           (hitTriggers || !c->isTrigger());
}

// Works from the box the proxy has now, so it has to run before the object leaves the world:
// without a proxy it does nothing.
void PhysicsWorld::WakeTouching(const btCollisionObject* o) {
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    ForEachInBox(proxy->m_aabbMin, proxy->m_aabbMax, [o](btCollisionObject* other) {
        if (other != o && IsDynamicBody(other) && !Parked(other)) other->activate();
        return true;
    });
}

// Calls f for each accepted collider the sphere touches, until f returns false; that also ends the
// walk over the trees. The walk uses one stack shared by the whole world, so f must not start
// another box or sphere query.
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
                // One body can hold parts of different layers, so each child is filtered by its
                // own record, not by the body.
                auto* part = static_cast<ColliderRecord*>(compound->getChildShape(i)->getUserPointer());
                if (Accepts(part, layerMask, hitTriggers) &&
                    SphereTouches(part->kind, part->dims, pose * compound->getChildTransform(i), c, radius) &&
                    !f(part->component))
                    return false;
            }
            return true;
        }
        auto* part = static_cast<ColliderRecord*>(shape->getUserPointer());
        if (Accepts(part, layerMask, hitTriggers) && SphereTouches(part->kind, part->dims, pose, c, radius))
            return f(part->component);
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
    // The trees yield hits in an order that depends on their layout; sorting by id makes the
    // result repeatable.
    std::sort(out.begin(), out.end(), ByCreation);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, Collider** results, int capacity,
                                uint32_t layerMask, QueryTriggerInteraction triggers) const {
    // Gathers and sorts every hit before cutting to capacity, so a short array gets the lowest
    // ids: with 6 hits and room for 4, the first 4 by id. A capacity of zero or less writes
    // nothing and returns 0.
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
    bool (*accepts)(const PhysicsWorld*, const ColliderRecord*, uint32_t, bool);
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    // Replaces the library's group and mask test. A compound is let through unjudged, as the part
    // the ray will meet is not known yet; addSingleResult filters it then.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->isCompound()) return true;
        return accepts(world, static_cast<const ColliderRecord*>(shape->getUserPointer()), mask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRecord* c = ColliderOf(r.m_collisionObject, child);
        // Leaving the closest fraction as it was keeps a refused part from hiding an accepted one
        // behind it.
        if (!accepts(world, c, mask, hitTriggers)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c->component;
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
    // The negated comparison also refuses a NaN distance. On any false return hit is left
    // untouched.
    if (len < 1e-8f || !(maxDistance > 0)) return false;
    // The library works in single precision; a ray a hundred kilometres long is long enough.
    float reach = std::min(maxDistance, 1e5f);
    glm::vec3 dir = direction / len;
    NearestRay cb;
    cb.world = this;
    cb.mask = layerMask;
    cb.hitTriggers = HitTriggers(triggers);
    cb.accepts = [](const PhysicsWorld* w, const ColliderRecord* c, uint32_t m, bool t) {
        return w->Accepts(c, m, t);
    };
    Flush();
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    impl_->world.rayTest(from, to, cb);
    if (!cb.collider) return false;
    hit.collider = cb.collider;
    // The fraction is of the shortened ray, not of maxDistance: 0.2 of a reach of 50 is a distance
    // of 10, whatever the length of direction.
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(ToGlm(cb.normal));
    return true;
}

} // namespace Engine
