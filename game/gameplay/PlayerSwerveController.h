#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/input/FingerFilter.h"
#include "engine/input/Touch.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Orvo::Tidewick {

// Steers the magnet while it travels back through the water. A drag anywhere on the screen moves
// a target point in screen space; every physics step the magnet's body gets the velocity that
// would carry it to that point, smoothed and capped sideways, while it keeps moving along the
// lane (-z) and sinks toward a fixed depth. While a big object holds the magnet it turns to the
// object's contact point, its forward speed follows its distance from the point, and with no
// finger down it is pulled toward the point.
class PlayerSwerveController : public Engine::Component {
public:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void VisitFields(Engine::FieldVisitor& v) override;

    void PlayerControlActive(bool status);
    void BigObjectContactStart(Engine::Transform* targetBigObjectPoint);
    void BigObjectContactEnd();

    float Damping = 10;
    Engine::FingerFilter Use;

    bool IsPlayerControlActive() const { return playerControlActive; }
    bool IsTargetSet() const { return targetSet; }
    bool IsBigObjectContact() const { return bigObjectContact; }
    float Speed() const { return speed; }
    float StartSpeed() const { return startSpeed; }
    float PositionY() const { return positionY; }
    float TargetFactor() const { return targetFactor; }
    float Distance() const { return distance; }
    glm::vec3 TargetScreenPoint() const { return targetScreenPoint; }
    glm::vec3 TargetVelocity() const { return targetVelocity; }
    glm::vec3 TargetForce() const { return targetForce; }

private:
    void ListeningTouch();
    void MoveRigidbody();
    void MagnetForceRotation();
    void MagnetTargetBigObjectRotation();
    void GoToBigObject();

    Engine::Ref<Engine::Rigidbody> cachedRigidbody;
    float speed = 2;
    Engine::Ref<Engine::Transform> magnetForceRotationInfo;
    bool bigObjectContact = false;
    float moveToBigObjectSpeed = 1.5f;
    Engine::Ref<Engine::Camera> camera;
    bool targetSet = false;
    glm::vec3 targetScreenPoint{0};
    bool playerControlActive = false;
    glm::vec3 oldPosition{0};
    glm::vec3 newPosition{0};
    glm::vec3 targetVelocity{0};
    float targetFactor = 0;
    std::vector<Engine::Touch> fingers;
    float positionY = 0;
    float startSpeed = 0;
    Engine::Ref<Engine::Transform> bigObjectPoint;
    float distance = 0;
    glm::vec3 targetForce{0};
};

} // namespace Orvo::Tidewick
