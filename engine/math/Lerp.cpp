/*
 * Blends numbers, vectors and rotations by a factor that Clamp01 limits first: 1.5 acts as 1, -0.5
 * as 0.
 */
#include "engine/math/Lerp.h"

#include <algorithm>

#include "engine/math/Rotation.h"

namespace Engine {

float Clamp01(float t) { return std::clamp(t, 0.f, 1.f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * Clamp01(t); }

glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) { return Nlerp(a, b, Clamp01(t)); }

} // namespace Engine
