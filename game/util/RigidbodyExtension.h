#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Random.h"
#include "engine/physics/ForceMode.h"

namespace Orvo::Extensions {

class RigidbodyExtension {
public:
    // A push in a random direction: each axis gets a magnitude in [minForce, maxForce] and a random
    // sign, drawn x, then y, then z.
    template <class Body> static void RandomDash(Body& rb, float minForce, float maxForce) {
        float x = GetRandomValue(minForce, maxForce);
        float y = GetRandomValue(minForce, maxForce);
        float z = GetRandomValue(minForce, maxForce);
        rb.AddForce(glm::vec3(x, y, z), Engine::ForceMode::Force);
    }

    static float GetRandomValue(float minForce, float maxForce) {
        float r = Engine::Random::Range(minForce, maxForce);
        return Engine::Random::Range(0, 2) == 0 ? -r : r;
    }
};

} // namespace Orvo::Extensions
