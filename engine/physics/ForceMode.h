#pragma once

#include "engine/files/EnumTraits.h"

namespace Engine {

// How AddForce and AddTorque read their vector.
enum class ForceMode {
    // Newtons (or newton-metres), spread over the coming step: the velocity changes by F/m * dt.
    Force,
    // Metres per second squared, whatever the mass: the velocity changes by a * dt.
    Acceleration,
    // Newton-seconds, applied at once: the velocity changes by J/m.
    Impulse,
    // Metres per second, applied at once, whatever the mass.
    VelocityChange,
};

} // namespace Engine

ENGINE_ENUM(Engine::ForceMode, {"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3})
