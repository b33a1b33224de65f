#pragma once
#include <cstdint>
#include <random>

#include <glm/vec3.hpp>

namespace Engine {

// The one random source of the game. Everything draws from it, so a seed fixes a whole run.
class Random {
public:
    static void InitState(uint64_t seed);
    // Uniform in the closed range [min, max] (the arguments may come in either order).
    static float Range(float min, float max);
    // Uniform in the half-open range [min, max); returns min when the range is empty.
    static int Range(int min, int max);
    static float Value();
    static glm::vec3 InsideUnitSphere();
    static std::mt19937_64& Generator();
    static uint64_t Draws();
};

} // namespace Engine
