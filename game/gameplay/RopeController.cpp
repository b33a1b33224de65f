/*
 * Attaches the rope's rod joint to a connect point, once from Start with the point set in the
 * fields, or on a direct call with another point.
 */
#include "game/gameplay/RopeController.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"

namespace Orvo::Tidewick {

void RopeController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("connectRodPoint", connectRodPoint);
    v.Field("rodJoint", rodJoint);
}

void RopeController::Start() { ConnectToRod(connectRodPoint.Get()); }

void RopeController::ConnectToRod(Engine::Transform* connectPoint) {
    if (!connectPoint || !rodJoint) {
        Engine::Log::Error(ToString() + ": cannot hang the rope on the rod: " +
                           (rodJoint ? "the connect point" : "rodJoint") + " is not set");
        return;
    }
    // The parent comes first because a local position is measured from it: zero then puts the
    // joint exactly on the connect point.
    rodJoint->SetParent(connectPoint, true);
    rodJoint->SetLocalPosition(glm::vec3(0));
}

} // namespace Orvo::Tidewick
