#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"

namespace Engine {
class FieldVisitor;
}

namespace Orvo::Tidewick {

// One view of the level camera, edited inside the CameraController.
struct CameraPositionInfo {
    // Offset from the anchor to the camera in this view.
    glm::vec3 AppendPosition{0};
    // Its parent becomes the anchor's parent, and its local position the anchor's goal.
    Engine::Ref<Engine::Transform> PositionAndParentInfo;
    // Its world rotation is the camera's rotation in this view.
    Engine::Ref<Engine::Transform> RotationInfo;
    float followSmooth = 1;

    void VisitFields(Engine::FieldVisitor& v);
};

} // namespace Orvo::Tidewick
