#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Engine {

float Clamp01(float t);

// a + (b - a) * t with t clamped to [0, 1], so a factor such as speed * dt never runs past the
// target on a long frame.
float Lerp(float a, float b, float t);
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);
// Normalised interpolation the short way round, t clamped to [0, 1].
glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t);

} // namespace Engine
