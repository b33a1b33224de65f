#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Engine {

// Where code asked a body to go (Rigidbody::MovePosition, MoveRotation); the world takes it in at
// the next step and clears it once the body's pose has been written back. It waits while the
// body is out of the world.
struct MoveRequest {
    bool hasPosition = false;
    bool hasRotation = false;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

} // namespace Engine
