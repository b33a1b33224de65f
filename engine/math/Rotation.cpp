#include "engine/math/Rotation.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

glm::quat EulerToQuat(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 QuatToEuler(const glm::quat& qIn) {
    // Inverse of R = Ry * Rx * Rz, worked in double straight from the quaternion: close to
    // x = +-90 degrees, y and z come from small matrix entries, and treating a near-lock as the
    // lock itself (or rounding those entries to float) would turn the rotation visibly.
    glm::dquat q = glm::normalize(glm::dquat(qIn));
    double r02 = 2 * (q.x * q.z + q.w * q.y), r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    double r10 = 2 * (q.x * q.y + q.w * q.z), r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    double r12 = 2 * (q.y * q.z - q.w * q.x);
    double cx = std::sqrt(r02 * r02 + r22 * r22);
    double x = std::atan2(-r12, cx), y, z;
    if (cx > 1e-6) {
        y = std::atan2(r02, r22);
        z = std::atan2(r10, r11);
    } else {
        // Straight up or down: y and z turn about the same axis, so all of it goes to y.
        double r00 = 1 - 2 * (q.y * q.y + q.z * q.z), r20 = 2 * (q.x * q.z - q.w * q.y);
        y = std::atan2(-r20, r00);
        z = 0;
    }
    glm::vec3 deg = glm::vec3(glm::degrees(glm::dvec3(x, y, z)));
    for (int i = 0; i < 3; ++i) {
        deg[i] = std::fmod(deg[i], 360.f);
        if (deg[i] < 0) deg[i] += 360.f;
        if (deg[i] >= 359.9999f) deg[i] = 0;
    }
    return deg;
}

glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(a * (1 - t) + bb * t);
}

glm::quat LookRotation(const glm::vec3& forwardIn, const glm::vec3& upIn) {
    float len = glm::length(forwardIn);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    glm::vec3 f = forwardIn / len;
    glm::vec3 r = glm::cross(upIn, f);
    if (glm::length(r) < 1e-6f)
        r = glm::cross(std::abs(f.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

} // namespace Engine
