#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/timers/Subscription.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/CameraPositionInfo.h"

namespace Orvo::Tidewick {

// The level camera's two views: the start view on the rod and the shot view on the magnet's
// flight and dive. The camera never follows the magnet itself but an anchor, `target`, that a
// switch of view moves under the view's parent; the camera then eases after the anchor plus the
// view's offset every physics step, so it rides along with whatever that parent does.
class CameraController : public Engine::Component {
public:
    void Start() override;
    void FixedUpdate() override;
    void VisitFields(Engine::FieldVisitor& v) override;

    void CameraChangeToStartPosition();
    void CameraChangeToShotPosition();

    glm::vec3 AppendPositionNow() const { return appendPosition; }
    glm::vec3 TargetAppendPosition() const { return targetAppendPosition; }
    float FollowSmoothNow() const { return followSmooth; }
    float TargetSmooth() const { return targetSmooth; }

private:
    enum class View { Start, Shot };
    void ChangeTo(View view);
    void CameraTweenKill();
    void CameraControl();

    Engine::Ref<Engine::Transform> cameraTransform;
    Engine::Ref<Engine::Transform> target;
    glm::vec3 appendPosition{0};
    bool followPositionY = false;
    float followSmooth = 1;
    CameraPositionInfo cameraStartPositionInfo;
    CameraPositionInfo cameraShotPositionInfo;
    glm::vec3 targetAppendPosition{0};
    glm::vec3 refVelocity{0};
    glm::vec3 finalPosition{0};
    glm::vec3 targetCharacterPosition{0};
    Engine::Tween cameraMoveTween;
    Engine::Tween cameraRotatitonTween;
    float targetSmooth = 1;
    // The shot view's settle of the offset, two seconds after the switch.
    Engine::Subscription appendSettleTimer;
};

} // namespace Orvo::Tidewick
