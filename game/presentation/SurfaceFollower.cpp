#include "game/presentation/SurfaceFollower.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/files/FieldVisitor.h"
#include "engine/scene/Transform.h"

namespace Orvo::Tidewick {

void SurfaceFollower::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("waterHeight", waterHeight);
    v.Field("lift", lift);
}

void SurfaceFollower::Place() {
    Engine::Transform& self = transform();
    const Engine::Transform* parent = self.parent();
    const glm::vec3 at = parent ? parent->position() : self.position();
    // The parent's heading about the vertical, from its forward axis flattened onto the water;
    // a forward that points straight up or down has no heading and leaves the disc unturned.
    float yaw = 0;
    if (parent) {
        const glm::vec3 forward = parent->rotation() * glm::vec3(0, 0, 1);
        if (std::fabs(forward.x) + std::fabs(forward.z) > 1e-4f) yaw = std::atan2(forward.x, forward.z);
    }
    self.SetPositionAndRotation(glm::vec3(at.x, waterHeight + lift, at.z),
                                glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
}

} // namespace Orvo::Tidewick
