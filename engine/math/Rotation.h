#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Engine {

// Euler angles in degrees, applied z, then x, then y (R = Ry * Rx * Rz): the order of scene
// files, transforms, tweens and animation clips.
glm::quat EulerToQuat(const glm::vec3& degrees);
// Each angle in [0, 360).
glm::vec3 QuatToEuler(const glm::quat& q);
// Normalised interpolation the short way round. t is not clamped: eases that overshoot (OutBack)
// rely on it; see Lerp for the clamped form.
glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float t);
// The rotation whose +z points along `forward` and whose +y is as near `up` as it can be. A zero
// forward gives the identity; a forward parallel to `up` picks another up.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

} // namespace Engine
