#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Orvo::Utility {

// A general follow camera: it glides toward one of several anchors (one per camera mode), keeps
// looking at a target, can roll with a reference transform, and shakes briefly on request. It
// runs after every update of the frame, so it sees where the things it follows ended up.
class ChaseCam : public Engine::Component {
public:
    void Awake() override;
    void LateUpdate() override;
    void VisitFields(Engine::FieldVisitor& v) override;

    // Ignored unless cMode indexes moveTo.
    void SetCameraMode(int cMode);
    // Follows and rolls four times more slowly than the smoothing time set at creation.
    void DisableRotation();
    void EnableRotation();
    void Finish();
    void Shake();

    int32_t CameraMode() const { return cameraMode; }
    float ChaseTime() const { return chaseTime; }
    float ShakeDuration() const { return shakeDuration; }
    bool IsShaking() const { return shakeDuration > 0; }

private:
    Engine::Transform* Anchor() const;

    Engine::Ref<Engine::Transform> lookAt;
    std::vector<Engine::Ref<Engine::Transform>> moveTo;
    Engine::Ref<Engine::Transform> rollTo;
    float chaseTime = 0.5f;
    float shakeDuration = 0.5f;
    float shakeAmount = 0.7f;
    float decreaseFactor = 1;
    glm::vec3 shakeMoveTo{0};
    glm::vec3 mVelocity{0};
    glm::vec3 mRollVelocity{0};
    int32_t cameraMode = 0;
    float chaseTimeReserve = 0;
};

} // namespace Orvo::Utility
