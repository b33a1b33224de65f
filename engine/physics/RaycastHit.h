#pragma once
#include <glm/vec3.hpp>

namespace Engine {

class Collider;
class Rigidbody;

// What a ray struck first.
struct RaycastHit {
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const;
};

} // namespace Engine
