/*
 * Turns damping and elapsed seconds into a blend factor: damping 10 over 0.1 s gives about 0.63.
 */
#include "engine/input/Dampening.h"

#include <cmath>

namespace Engine {

float DampeningFactor(float damping, float dt) {
    if (damping < 0.f) return 1.f;
    return 1.f - std::exp(-damping * dt);
}

} // namespace Engine
