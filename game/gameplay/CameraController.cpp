/*
 * Switches the level camera between two views and eases it after an anchor on each physics step. A
 * switch goes through ChangeTo, which reparents the anchor, starts the move and rotation tweens
 * and sets goals for offset and smoothing. CameraControl then moves the live values toward those
 * goals and damps the camera's position, while its rotation is left to the tween.
 */
#include "game/gameplay/CameraController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/math/Lerp.h"
#include "engine/math/SmoothDamp.h"
#include "engine/scene/GameObject.h"
#include "engine/timers/Observable.h"
#include "engine/tween/Tweens.h"

namespace Orvo::Tidewick {
namespace {
constexpr float kAnchorMoveSeconds = 0.5f;
constexpr float kStartRotationSeconds = 1.f;
constexpr float kShotRotationSeconds = 2.f;
// The shot view begins high and a little to the side, so the cast is seen from above, and settles
// onto the view's own offset once the magnet has flown.
const glm::vec3 kShotRaise{-1.f, 7.5f, 0.f};
constexpr float kShotSettleSeconds = 2.f;
} // namespace

void CameraController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("cameraTransform", cameraTransform);
    v.Field("target", target);
    v.Field("appendPosition", appendPosition);
    // followSmooth and appendPosition are live values: they start from the visited data, then
    // drift toward the current view's goals.
    v.Field("followPositionY", followPositionY);
    v.Field("followSmooth", followSmooth);
    v.Field("cameraStartPositionInfo", cameraStartPositionInfo);
    v.Field("cameraShotPositionInfo", cameraShotPositionInfo);
}

void CameraController::Start() { CameraChangeToStartPosition(); }

void CameraController::CameraChangeToStartPosition() { ChangeTo(View::Start); }

void CameraController::CameraChangeToShotPosition() { ChangeTo(View::Shot); }

void CameraController::CameraTweenKill() {
    if (cameraMoveTween.IsActive()) cameraMoveTween.Kill(false);
    if (cameraRotatitonTween.IsActive()) cameraRotatitonTween.Kill(false);
}

void CameraController::ChangeTo(View view) {
    const CameraPositionInfo& info = view == View::Start ? cameraStartPositionInfo : cameraShotPositionInfo;
    const char* name = view == View::Start ? "cameraStartPositionInfo" : "cameraShotPositionInfo";
    // The previous view's tweens must end first, or two of them would drive the anchor and the
    // camera's rotation at once.
    CameraTweenKill();
    // An older shot view's settle must not land on top of this view's offset.
    appendSettleTimer.Dispose();
    // The check comes before the new view's first change, so an incomplete view leaves the parent,
    // offset goal and smoothing goal as they were. The previous tweens and timer have been stopped
    // by then.
    if (!target || !cameraTransform || !info.PositionAndParentInfo || !info.RotationInfo) {
        Engine::Log::Error(
            ToString() + ": cannot switch to " + name +
            ": cameraTransform, target and the view's PositionAndParentInfo and RotationInfo must be set");
        return;
    }
    targetSmooth = info.followSmooth;

    // Reparent before the tween starts: its goal is a local position, which means the intended
    // place under this parent.
    target->SetParent(info.PositionAndParentInfo->parent(), true);
    cameraMoveTween =
        Engine::Tweens::LocalMove(*target, info.PositionAndParentInfo->localPosition(), kAnchorMoveSeconds)
            .SetUpdate(Engine::TweenUpdate::Physics)
            .SetEase(Engine::Ease::InOutSine);
    const float rotationSeconds = view == View::Start ? kStartRotationSeconds : kShotRotationSeconds;
    cameraRotatitonTween =
        Engine::Tweens::Rotate(*cameraTransform, info.RotationInfo->rotation(), rotationSeconds)
            .SetUpdate(Engine::TweenUpdate::Physics)
            .SetEase(Engine::Ease::InOutSine);

    if (view == View::Start) {
        targetAppendPosition = info.AppendPosition;
        return;
    }
    // For a view offset of (0, 5, -10) the goal is (-1, 12.5, -10) at first and returns to (0, 5,
    // -10) when the timer fires.
    targetAppendPosition = info.AppendPosition + kShotRaise;
    const glm::vec3 settled = info.AppendPosition;
    appendSettleTimer = Engine::Observable::Timer(kShotSettleSeconds)
                            .TakeUntilDisable(this)
                            .Subscribe([this, settled](int64_t) { targetAppendPosition = settled; });
}

void CameraController::FixedUpdate() { CameraControl(); }

void CameraController::CameraControl() {
    if (!target || !cameraTransform) return;
    const float dt = Engine::Time::deltaTime();
    targetCharacterPosition = target->position();
    if (!followPositionY) targetCharacterPosition.y = 0;
    // Each step closes a share of the remaining gap: at dt 0.02 that is 10 % here and 6 % for the
    // offset below. The clamp stops a long step from overshooting; from dt 0.2 on, the smoothing
    // lands exactly on its goal.
    followSmooth += (targetSmooth - followSmooth) * Engine::Clamp01(dt * 5.f);
    appendPosition += (targetAppendPosition - appendPosition) * Engine::Clamp01(dt * 3.f);
    finalPosition = targetCharacterPosition + appendPosition;
    cameraTransform->SetPosition(
        Engine::SmoothDamp(cameraTransform->position(), finalPosition, refVelocity, followSmooth, dt));
}

} // namespace Orvo::Tidewick
