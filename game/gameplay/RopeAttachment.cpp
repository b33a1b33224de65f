#include "game/gameplay/RopeAttachment.h"

#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/math/Lerp.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rope.h"
#include "engine/scene/Transform.h"

namespace Orvo::Tidewick {
namespace {
// Looking along the rope would point the rider's nose at the rod; the quarter turn about its own
// x axis stands it up along the line instead, its up axis pointing back toward the rod.
const glm::quat kStandUp = glm::angleAxis(glm::radians(90.f), glm::vec3(1, 0, 0));
// The rider looks this many particles back up the rope.
constexpr int kLookBack = 2;
} // namespace

void RopeAttachment::VisitFields(Engine::FieldVisitor& v) {
    v.Field("rope", rope);
    v.Field("particleIndex", particleIndex);
    v.Field("rotateSpeed", rotateSpeed);
}

void RopeAttachment::Start() { riding = true; }

void RopeAttachment::OnDisable() { riding = false; }

void RopeAttachment::LateUpdate() {
    if (!riding || !rope) return;
    if (particleIndex < kLookBack || particleIndex >= rope->particleCount()) {
        Engine::Log::Error(ToString() + ": particleIndex " + std::to_string(particleIndex) +
                           " must be at least 2 and below the rope's " +
                           std::to_string(rope->particleCount()) + " particles; the object stops riding");
        riding = false;
        return;
    }
    Engine::Transform& self = transform();
    const glm::vec3 at = rope->GetParticlePosition(particleIndex);
    self.SetPosition(at);
    const glm::vec3 back = rope->GetParticlePosition(particleIndex - kLookBack) - at;
    const glm::quat goal = Engine::LookRotation(back, {0, 1, 0}) * kStandUp;
    self.SetRotation(Engine::Lerp(self.rotation(), goal, rotateSpeed * Engine::Time::deltaTime()));
}

} // namespace Orvo::Tidewick
