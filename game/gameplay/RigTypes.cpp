/*
 * Enters the rope, camera and steering components into the engine's type registry, each under a
 * text name equal to its class name without the namespace. CameraController and ChaseCam also list
 * methods under text names; the other components register their type alone.
 */
#include "game/gameplay/GameplayTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/ChaseCam.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/gameplay/RopeAttachment.h"
#include "game/gameplay/RopeController.h"
#include "game/gameplay/RopeLine.h"

namespace Orvo {

void RegisterRigTypes() {
    using Engine::TypeRegistry;
    using Tidewick::CameraController;
    using Utility::ChaseCam;

    TypeRegistry::Component<Tidewick::RopeController>("RopeController");
    TypeRegistry::Component<Tidewick::RopeAttachment>("RopeAttachment");
    TypeRegistry::Component<Tidewick::RopeLine>("RopeLine");
    // The compiler checks the method pointer but not the text beside it, so after a rename in C++
    // the string must be kept in step by hand with whatever uses it.
    TypeRegistry::Component<CameraController>("CameraController")
        .Method<&CameraController::CameraChangeToStartPosition>("CameraChangeToStartPosition")
        .Method<&CameraController::CameraChangeToShotPosition>("CameraChangeToShotPosition");
    TypeRegistry::Component<Tidewick::PlayerSwerveController>("PlayerSwerveController");
    TypeRegistry::Component<ChaseCam>("ChaseCam")
        .Method<&ChaseCam::SetCameraMode>("SetCameraMode")
        .Method<&ChaseCam::DisableRotation>("DisableRotation")
        .Method<&ChaseCam::EnableRotation>("EnableRotation")
        .Method<&ChaseCam::Finish>("Finish")
        .Method<&ChaseCam::Shake>("Shake");
}

} // namespace Orvo
