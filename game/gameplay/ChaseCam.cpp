/*
 * Moves a camera toward the anchor picked by cameraMode and turns it to its target, once per frame
 * in LateUpdate. While a shake has time left and an anchor exists, random offsets replace both the
 * chase and the turning. The other methods change the state that LateUpdate reads: the mode, the
 * smoothing time, the anchor's place or the shake.
 */
#include "game/gameplay/ChaseCam.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/math/SmoothDamp.h"

namespace Orvo::Utility {
namespace {
constexpr float kShakeSeconds = 0.5f;
constexpr float kSlowChase = 4.f;
const glm::vec3 kFinishPosition{-6.f, 0.f, 0.f};
} // namespace

void ChaseCam::VisitFields(Engine::FieldVisitor& v) {
    v.Field("lookAt", lookAt);
    v.Field("moveTo", moveTo);
    v.Field("rollTo", rollTo);
    v.Field("chaseTime", chaseTime);
    v.Field("shakeDuration", shakeDuration);
    v.Field("shakeAmount", shakeAmount);
    v.Field("decreaseFactor", decreaseFactor);
    v.Field("shakeMoveTo", shakeMoveTo);
    v.Field("cameraMode", cameraMode);
}

// Kept as the base for DisableRotation, so repeated calls do not compound: 0.5 gives 2 each time,
// and EnableRotation returns to 0.5.
void ChaseCam::Awake() { chaseTimeReserve = chaseTime; }

Engine::Transform* ChaseCam::Anchor() const {
    // SetCameraMode checks the range too, but cameraMode is also a visited field and moveTo may be
    // empty. A null result means no anchor.
    if (cameraMode < 0 || cameraMode >= static_cast<int32_t>(moveTo.size())) return nullptr;
    return moveTo[static_cast<size_t>(cameraMode)].Get();
}

void ChaseCam::SetCameraMode(int cMode) {
    if (cMode >= 0 && cMode < static_cast<int>(moveTo.size())) cameraMode = cMode;
}

void ChaseCam::DisableRotation() { chaseTime = chaseTimeReserve * kSlowChase; }

void ChaseCam::EnableRotation() { chaseTime = chaseTimeReserve; }

void ChaseCam::Finish() {
    // This moves the anchor, not the camera, which then glides after it in LateUpdate.
    if (Engine::Transform* anchor = Anchor()) anchor->SetLocalPosition(kFinishPosition);
}

void ChaseCam::Shake() {
    // The shake is an offset around the anchor; with no anchor there is nothing to shake about.
    Engine::Transform* anchor = Anchor();
    if (!anchor) return;
    // The anchor's position in camera space is subtracted here and added back in LateUpdate, so a
    // shake starts around the camera's present local position.
    shakeMoveTo = transform().localPosition() - transform().InverseTransformPoint(anchor->position());
    shakeDuration = kShakeSeconds;
}

void ChaseCam::LateUpdate() {
    const float dt = Engine::Time::deltaTime();
    Engine::Transform& self = transform();
    Engine::Transform* anchor = Anchor();
    if (shakeDuration > 0) {
        // decreaseFactor scales how fast the time runs out: at 2, a shake of 0.5 lasts a quarter
        // of a second.
        shakeDuration -= dt * decreaseFactor;
        // Without an anchor the budget still runs out on time, but the camera only chases.
        if (anchor) {
            const glm::vec3 v = self.InverseTransformPoint(anchor->position());
            const glm::vec3 r = Engine::Random::InsideUnitSphere();
            self.SetLocalPosition(shakeMoveTo + v + r * shakeAmount);
            return;
        }
    }
    if (anchor)
        self.SetPosition(Engine::SmoothDamp(self.position(), anchor->position(), mVelocity, chaseTime, dt));
    if (!lookAt) return;
    if (rollTo) {
        const glm::vec3 up = Engine::SmoothDamp(self.up(), rollTo->up(), mRollVelocity, chaseTime, dt);
        self.LookAt(lookAt->position(), up);
    } else {
        self.LookAt(lookAt->position(), {0, 1, 0});
    }
}

} // namespace Orvo::Utility
