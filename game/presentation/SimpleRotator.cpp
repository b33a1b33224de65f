/*
 * Scales the turn by the frame's duration, so speed does not depend on frame rate: 90 degrees a
 * second over 0.02 s turns 1.8.
 */
#include "game/presentation/SimpleRotator.h"

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/Transform.h"

namespace Orvo::Utility {

void SimpleRotator::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("rotationSpeed", rotationSpeed);
}

void SimpleRotator::Update() { transform().Rotate(rotationSpeed * Engine::Time::deltaTime()); }

} // namespace Orvo::Utility
