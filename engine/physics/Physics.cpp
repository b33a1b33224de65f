/*
 * Passes game code's queries and settings on to the current physics world, looked up afresh on
 * every call, so nothing here keeps state or holds on to a world that has gone. Without a world
 * the setters do nothing and the getters answer with fixed defaults.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (auto* w = PhysicsWorld::Current()) w->OverlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& center, float radius, Collider** results, int capacity,
                                   uint32_t layerMask, QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Current();
    // The world collects and sorts all the hits before it copies: with 10 hits and room for 4, the
    // four created first are written and 4 is returned. A capacity of zero or less gives 0.
    return w ? w->OverlapSphere(center, radius, results, capacity, layerMask, triggers) : 0;
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& center, float radius, std::vector<Collider*>& results,
                                   uint32_t layerMask, QueryTriggerInteraction triggers) {
    // Cleared here as well, since without a world nothing else would empty it and the last call's
    // hits would be counted again.
    results.clear();
    if (auto* w = PhysicsWorld::Current()) w->OverlapSphere(center, radius, results, layerMask, triggers);
    return static_cast<int>(results.size());
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                          QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Current();
    return w && w->CheckSphere(center, radius, layerMask, triggers);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Current();
    // The hit is written only when something is found; a miss leaves the caller's values alone.
    // The direction need not be of unit length, but one shorter than 1e-8 is a miss.
    return w && w->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

glm::vec3 Physics::gravity() {
    auto* w = PhysicsWorld::Current();
    return w ? w->gravity() : glm::vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const glm::vec3& g) {
    if (auto* w = PhysicsWorld::Current()) w->SetGravity(g);
}

bool Physics::queriesHitTriggers() {
    auto* w = PhysicsWorld::Current();
    // No world counts as true here, while the other yes-or-no calls answer false.
    return !w || w->queriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool on) {
    if (auto* w = PhysicsWorld::Current()) w->SetQueriesHitTriggers(on);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    // The world takes out and enters again its bodies and colliders that are not parked, so this
    // suits set-up better than every frame.
    if (auto* w = PhysicsWorld::Current()) w->IgnoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    auto* w = PhysicsWorld::Current();
    return w && w->GetIgnoreLayerCollision(a, b);
}

void Physics::SyncTransforms() {
    if (auto* w = PhysicsWorld::Current()) w->SyncTransforms();
}

} // namespace Engine
