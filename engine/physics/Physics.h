#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"

namespace Engine {

class Collider;

// Queries and settings of the running physics world, for game code. Without a world the queries
// find nothing.
class Physics {
public:
    static constexpr uint32_t kAllLayers = ~0u;
    static constexpr uint32_t kIgnoreRaycastLayer = 1u << 2;
    static constexpr uint32_t kDefaultRaycastLayers = ~kIgnoreRaycastLayer;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Colliders touching the sphere, in the order they were created.
    static std::vector<Collider*>
    OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into a caller's array: fills at most `capacity` and returns how many.
    static int OverlapSphereNonAlloc(const glm::vec3& center, float radius, Collider** results, int capacity,
                                     uint32_t layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into a vector the caller keeps, which is cleared and refilled without giving up its
    // storage; returns the count.
    static int OverlapSphereNonAlloc(const glm::vec3& center, float radius, std::vector<Collider*>& results,
                                     uint32_t layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The nearest collider along the ray within maxDistance.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kInfinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    // Brings bodies and colliders up to transforms moved by code since the last step, for queries
    // that must see those moves at once.
    static void SyncTransforms();
};

} // namespace Engine
