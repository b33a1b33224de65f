#include "engine/core/Random.h"

#include <cmath>

namespace Engine {
namespace {
std::mt19937_64 gen{12345};
uint64_t draws = 0;

uint64_t Next() {
    ++draws;
    return gen();
}

// 24 random bits give every representable step of a float in [0, 1] equal weight.
float Unit01Closed() { return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1); }
} // namespace

void Random::InitState(uint64_t seed) {
    gen.seed(seed);
    draws = 0;
}

float Random::Range(float min, float max) { return min + (max - min) * Unit01Closed(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection keeps the draw unbiased for spans that do not divide 2^64.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do
        r = Next();
    while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Random::Value() { return Unit01Closed(); }

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        glm::vec3 p{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) return p;
    }
}

std::mt19937_64& Random::Generator() { return gen; }
uint64_t Random::Draws() { return draws; }

} // namespace Engine
