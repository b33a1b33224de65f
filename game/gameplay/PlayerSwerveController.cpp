#include "game/gameplay/PlayerSwerveController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/input/Dampening.h"
#include "engine/math/Lerp.h"
#include "engine/math/Rotation.h"

namespace Orvo::Tidewick {
namespace {
// Sideways speed cap, units per second: a fast flick moves the magnet briskly but never teleports
// it across the lane.
constexpr float kMaxSidewaysSpeed = 5.f;
// The depth the magnet sinks to while steered, and how slowly it gets there.
constexpr float kSteerDepth = -0.75f;
constexpr float kSinkSeconds = 1.2f;
constexpr float kRestTurnSeconds = 1.5f;
constexpr float kCoastDamping = 10.f;
// The point the magnet faces lies this far in front of the big object's contact point.
constexpr float kFaceAhead = 1.5f;
constexpr float kFaceTurnRate = 0.5f;
// Within this distance of the contact point the pull lets go and the magnet drifts to a stop.
constexpr float kPullReach = 1.5f;
constexpr float kTinyLength = 1e-5f;
// While dragging in contact the forward speed peaks at this distance from the contact point and
// falls off linearly on both sides.
constexpr float kContactPeakDistance = 4.f;
constexpr float kContactFalloff = -0.25f;
constexpr float kContactSpeedShare = 0.4f;
constexpr float kTargetedSpeedShare = 0.6f;
} // namespace

void PlayerSwerveController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Damping", Damping);
    v.Field("cachedRigidbody", cachedRigidbody);
    v.Field("speed", speed);
    v.Field("magnetForceRotationInfo", magnetForceRotationInfo);
    v.Field("moveToBigObjectSpeed", moveToBigObjectSpeed);
}

void PlayerSwerveController::Start() {
    // Room for a hand of fingers, so the first drag of the level allocates nothing.
    fingers.reserve(10);
    camera = Engine::Camera::main();
    startSpeed = speed;
}

void PlayerSwerveController::PlayerControlActive(bool status) {
    // A drag left over from the last time steering was on would steer toward a stale screen point
    // on the first physics step, before this frame's touches are read; every spell of steering
    // starts without one.
    if (status != playerControlActive) targetSet = false;
    playerControlActive = status;
}

void PlayerSwerveController::BigObjectContactStart(Engine::Transform* targetBigObjectPoint) {
    bigObjectPoint = targetBigObjectPoint;
    bigObjectContact = true;
    speed = startSpeed * kTargetedSpeedShare;
}

void PlayerSwerveController::BigObjectContactEnd() {
    bigObjectContact = false;
    speed = startSpeed;
}

void PlayerSwerveController::Update() {
    if (playerControlActive && cachedRigidbody) ListeningTouch();
}

void PlayerSwerveController::ListeningTouch() {
    Use.GetFingers(fingers);
    if (fingers.empty()) {
        targetSet = false;
        return;
    }
    if (!camera) camera = Engine::Camera::main();
    if (!camera) return;
    if (!targetSet) {
        // The drag starts from where the magnet is on screen, so it does not jump to the finger.
        targetSet = true;
        const glm::vec3 body = cachedRigidbody->position();
        targetScreenPoint = camera->WorldToScreenPoint(body);
        positionY = body.y;
    }
    const glm::vec2 delta = Engine::FingerFilter::GetScreenDelta(fingers);
    targetScreenPoint.x += delta.x;
    targetScreenPoint.y += delta.y;
}

void PlayerSwerveController::FixedUpdate() {
    if (!playerControlActive || !cachedRigidbody) return;
    MoveRigidbody();
    // A contact point destroyed under the magnet counts as no contact.
    const bool contact = bigObjectContact && bigObjectPoint;
    if (targetSet) {
        if (!contact) {
            MagnetForceRotation();
            return;
        }
        distance = glm::distance(cachedRigidbody->position(), bigObjectPoint->position());
        speed = (std::abs(kContactPeakDistance - distance) * kContactFalloff + 1.f) * kContactSpeedShare *
                startSpeed;
        MagnetTargetBigObjectRotation();
        return;
    }
    if (contact) {
        GoToBigObject();
        return;
    }
    const float dt = Engine::Time::fixedDeltaTime();
    cachedRigidbody->SetVelocity(Engine::Lerp(cachedRigidbody->velocity(), glm::vec3(0), kCoastDamping * dt));
}

void PlayerSwerveController::MoveRigidbody() {
    if (!targetSet || !camera) return;
    const float dt = Engine::Time::fixedDeltaTime();
    oldPosition = cachedRigidbody->position();
    const glm::vec3 p = camera->ScreenToWorldPoint(targetScreenPoint);
    newPosition = {p.x, positionY, p.z};
    targetVelocity = {(p.x - oldPosition.x) / dt, (positionY - oldPosition.y) / dt, -speed};
    targetFactor = Engine::DampeningFactor(Damping, dt);
    const float f = targetFactor;
    targetForce = {std::clamp(f * targetVelocity.x, -kMaxSidewaysSpeed, kMaxSidewaysSpeed),
                   f * targetVelocity.y, f * targetVelocity.z};
    cachedRigidbody->SetVelocity(targetForce);
    positionY += (kSteerDepth - positionY) * Engine::Clamp01(dt / kSinkSeconds);
}

void PlayerSwerveController::MagnetForceRotation() {
    if (!magnetForceRotationInfo) return;
    const float dt = Engine::Time::fixedDeltaTime();
    cachedRigidbody->MoveRotation(Engine::Lerp(cachedRigidbody->rotation(),
                                               magnetForceRotationInfo->rotation(), dt / kRestTurnSeconds));
}

void PlayerSwerveController::MagnetTargetBigObjectRotation() {
    const float dt = Engine::Time::fixedDeltaTime();
    const glm::vec3 aim = bigObjectPoint->position() + bigObjectPoint->forward() * kFaceAhead;
    glm::vec3 d = aim - cachedRigidbody->position();
    const float length = glm::length(d);
    d = length > kTinyLength ? d / length : glm::vec3(0);
    const glm::quat look = Engine::LookRotation(d, {0, 1, 0});
    cachedRigidbody->MoveRotation(Engine::Lerp(cachedRigidbody->rotation(), look, dt * kFaceTurnRate));
}

void PlayerSwerveController::GoToBigObject() {
    const float dt = Engine::Time::fixedDeltaTime();
    const glm::vec3 body = cachedRigidbody->position();
    const glm::vec3 point = bigObjectPoint->position();
    distance = glm::distance(body, point);
    if (distance > kPullReach) {
        const glm::vec3 d = point - body;
        const float length = glm::length(d);
        const glm::vec3 direction = length < kTinyLength ? glm::vec3(0) : d / length;
        cachedRigidbody->SetVelocity(direction * moveToBigObjectSpeed);
    } else {
        cachedRigidbody->SetVelocity(Engine::Lerp(cachedRigidbody->velocity(), glm::vec3(0), dt));
    }
    MagnetTargetBigObjectRotation();
}

} // namespace Orvo::Tidewick
