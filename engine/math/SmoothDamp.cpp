#include "engine/math/SmoothDamp.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace Engine {
namespace {
// A smoothing time of zero would divide by zero; this one is far below a frame.
constexpr float kMinSmoothTime = 0.0001f;

// The exact critically damped decay e^(-omega dt), by its Taylor-fitted polynomial: cheap, and
// stable for any step length.
float Decay(float omega, float dt) {
    const float x = omega * dt;
    return 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
}
} // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(kMinSmoothTime, smoothTime);
    const float omega = 2.f / smoothTime;
    const float exp = Decay(omega, deltaTime);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    if ((target - current > 0.f) == (output > target)) {
        output = target;
        velocity = 0.f;
    }
    return output;
}

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float deltaTime) {
    smoothTime = std::max(kMinSmoothTime, smoothTime);
    const float omega = 2.f / smoothTime;
    const float exp = Decay(omega, deltaTime);
    const glm::vec3 change = current - target;
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    glm::vec3 output = target + (change + temp) * exp;
    if (glm::dot(target - current, output - target) > 0.f) {
        output = target;
        velocity = glm::vec3(0.f);
    }
    return output;
}

} // namespace Engine
