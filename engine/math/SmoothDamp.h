#pragma once
#include <glm/vec3.hpp>

namespace Engine {

// Critically damped approach of `current` toward `target`: a spring that arrives in about
// `smoothTime` seconds without overshooting. `velocity` is the caller's state, carried from one
// call to the next; there is no speed limit. A step of zero length leaves the value where it is.
// Landing past the target snaps onto it with zero velocity.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float deltaTime);

} // namespace Engine
