#pragma once

namespace Engine {

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
    // Follow Physics::queriesHitTriggers.
    UseGlobal,
    Ignore,
    Collide,
};

} // namespace Engine
