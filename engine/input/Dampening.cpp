#include "engine/input/Dampening.h"

#include <cmath>

namespace Engine {

float DampeningFactor(float damping, float dt) {
    return 1.f - std::exp(-damping * dt);
}

} // namespace Engine
