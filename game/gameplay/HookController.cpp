/*
 * Drives the rod and magnet through one cast and reel. The round's sequencer calls
 * ThrowRodAnimation, FlyHook, PullTheRod and ReturnShotReady in that order, with waits between
 * them that have to fit the durations used here. During flight and reel the magnet's body is
 * kinematic and tweens move it; in between, from Landing on, physics has it. ShotLengthUpdate
 * stands apart from the round: it stores the line length that the next cast turns into distance
 * and shows the matching rod stage.
 */
#include "game/gameplay/HookController.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/haptics/HapticTypes.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rope.h"
#include "engine/physics/RopeParticleAttachment.h"
#include "engine/prefs/Preferences.h"
#include "engine/timers/Observable.h"
#include "engine/tween/Tweens.h"
#include "game/core/MainManager.h"
#include "game/gameplay/SceneDataReport.h"
#include "game/pooling/PoolingManager.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/HapticController.h"
#include "game/ui/MenuManager.h"
#include "game/ui/TutorialController.h"

namespace Orvo::Tidewick {

namespace {
constexpr glm::vec3 kForward{0.f, 0.f, 1.f};
// World units of reach for each unit of line length: length 4 lands 6 units beyond
// targetFlyPosition.
constexpr float kLengthToDistance = 1.5f;
// Limits the landing point's world x to -6..6, so an aim at x 8 lands at 6.
constexpr float kLaneHalfWidth = 6.f;
constexpr float kRodStageLength = 3.f;

Tidewick::TutorialController* HudTutorial() {
    auto* menu = Managers::MainManager::Instance()->MenuManager();
    return menu ? menu->TutorialController.Get() : nullptr;
}

bool TutorialFinished() { return Engine::Preferences::GetInt("TutorialEnd", 0) == 1; }
} // namespace

// The round checks seven of these references in Awake; the particles, rod stages and audio may be
// missing, and their uses test for null.
void HookController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("JumpPosition", JumpPosition);
    v.Field("buoyAttachment", buoyAttachment);
    v.Field("rodAnimator", rodAnimator);
    v.Field("magnet", magnet);
    v.Field("targetFlyPosition", targetFlyPosition);
    v.Field("magnetShotRotateInfo", magnetShotRotateInfo);
    v.Field("fishMoneyPosition", fishMoneyPosition);
    v.Field("magnetParticle", magnetParticle);
    v.Field("magnetParticles", magnetParticles);
    v.Field("hookUpgradeObjects", hookUpgradeObjects);
    v.Field("levelUpRodParticle", levelUpRodParticle);
    v.Field("rodMainParent", rodMainParent);
    v.Field("bigObjectLayerMask", bigObjectLayerMask);
}

void HookController::Awake() {
    // Without these the cast has nothing to throw or nowhere to aim; the round refuses to start
    // rather than fail half-way through a flight.
    const std::pair<const char*, bool> required[] = {
        {"rodAnimator", bool(rodAnimator)},
        {"magnet", bool(magnet)},
        {"targetFlyPosition", bool(targetFlyPosition)},
        {"magnetShotRotateInfo", bool(magnetShotRotateInfo)},
        {"fishMoneyPosition", bool(fishMoneyPosition)},
        {"rodMainParent", bool(rodMainParent)},
        {"buoyAttachment", bool(buoyAttachment)},
    };
    // The loop runs through the whole list instead of stopping at the first gap, so one load
    // reports every missing field. The sequencer reads the result through IsPlayable and starts no
    // cast when it is false, which is why the cast methods use these references without null
    // checks.
    isPlayable = true;
    for (auto& [field, present] : required)
        if (!present) {
            SceneDataReport::Reject(*this, field, "not set");
            isPlayable = false;
        }
    if (magnet) {
        magnetRigidbody = magnet->gameObject().GetComponent<Engine::Rigidbody>();
        if (!magnetRigidbody) {
            SceneDataReport::Reject(*this, "magnet",
                                    "the magnet '" + magnet->gameObject().name() + "' has no Rigidbody");
            isPlayable = false;
        }
    }
    if (hookUpgradeObjects.empty())
        SceneDataReport::Warn(*this, "hookUpgradeObjects",
                              "no rod stages; the rod keeps its look at every length");
}

void HookController::Start() {
    hapticController = Utility::HapticController::Instance();
    auto* main = Managers::MainManager::Instance();
    audioManager = main->AudioManager();
}

// Measured along world z from targetFlyPosition, whatever way the rod is turned. It dereferences
// targetFlyPosition, so callers outside a cast must check it first.
glm::vec3 HookController::LineReach() const {
    return targetFlyPosition->position() + kForward * (lengthValue * kLengthToDistance);
}

void HookController::ThrowRodAnimation() {
    rodAnimator->SetTrigger("Throw");
    Engine::Ref<HookController> self(this);
    // The sound comes one second into the throw, 0.2 seconds before the sequencer calls FlyHook.
    // The callback holds a Ref and tests it, because the component may be gone by then.
    Engine::Observable::Timer(1.f).TakeUntilDisable(this).Subscribe([self](int64_t) {
        if (self && self->audioManager) self->audioManager->PlayAudio(AudioID::Fly);
    });
}

void HookController::FlyHook(const glm::vec3& aim) {
    Engine::Ref<Utility::HapticController> haptics = hapticController;
    // 25 pulses at 0.1 second intervals cover the 2.5 seconds of the jump below; change the two
    // together.
    Engine::Observable::Interval(0.1f).Take(25).TakeUntilDisable(this).Subscribe([haptics](int64_t) {
        if (haptics) haptics->Vibrate(Engine::HapticTypes::MediumImpact);
    });

    buoyAttachment->SetAttachmentType(Engine::RopeAttachmentType::Static);
    // Kinematic, so that forces and gravity don't work against the tweens. The frozen rotation
    // outlasts the landing and is released in ReturnShotReady, while the mass of 50 stays until
    // PullTheRod puts it back to 1.
    magnetRigidbody->SetIsKinematic(true);
    magnetRigidbody->SetConstraints(Engine::RigidbodyConstraints::FreezeRotation);
    magnetRigidbody->SetMass(50.f);

    Engine::Tweens::Rotate(*magnet, magnetShotRotateInfo->rotation(), 2.f)
        .SetEase(Engine::Ease::InOutSine)
        .SetUpdate(Engine::TweenUpdate::Physics);

    // Worked out afresh for each cast, since the last one may have left JumpPosition shifted by
    // the 4 units below. Only the aim's x is used; y and z come from the line's reach.
    JumpPosition = LineReach();
    JumpPosition.x = std::clamp(aim.x, -kLaneHalfWidth, kLaneHalfWidth);
    // One look only: a second big object just past the first is not stepped over.
    if (Engine::Physics::CheckSphere(JumpPosition, 1.f, static_cast<uint32_t>(bigObjectLayerMask)))
        JumpPosition += glm::vec3(0.f, 0.f, 4.f);

    Engine::Ref<HookController> self(this);
    // The 2.5 second flight has to end before the sequencer gives the player control, 2.6 seconds
    // after calling FlyHook. Landing runs only on completion.
    Engine::Tweens::Jump(*magnet, JumpPosition, 4.f, 1, 2.5f)
        .SetEase(Engine::Ease::Linear)
        .SetUpdate(Engine::TweenUpdate::Physics)
        .OnComplete([self] {
            if (self) self->Landing();
        });
}

void HookController::Landing() {
    for (auto& effect : magnetParticles)
        if (effect) effect->Play();
    if (audioManager) audioManager->PlayAudio(AudioID::WaterBlob);
    if (magnetParticle) magnetParticle->Play();

    if (auto* pool = Managers::MainManager::Instance()->PoolingManager())
        pool->GetParticleById(PoolID::WaterSplash, magnet->position(), glm::vec3(3.f),
                              glm::vec3(-90.f, 0.f, 0.f), nullptr);

    // Physics takes the magnet over from here, so the field and the player's steering can move it.
    magnetRigidbody->SetIsKinematic(false);
    char where[64];
    std::snprintf(where, sizeof where, "Magnet in the water at x %.2f, z %.2f", JumpPosition.x,
                  JumpPosition.z);
    Engine::Log::Info(where);

    // TutorialEnd defaults to 0 and is set on the first reel, so the tutorial shows after landings
    // until the player has reeled in once.
    if (!TutorialFinished())
        if (auto* tutorial = HudTutorial()) tutorial->gameObject().SetActive(true);

    Invoke("PullRod", 0.1f);
}

// Only the rod's animation, 0.1 seconds after landing; the reel itself is PullTheRod.
void HookController::PullRod() { rodAnimator->SetTrigger("Pull"); }

void HookController::PullTheRod() {
    if (!TutorialFinished()) {
        Engine::Preferences::SetInt("TutorialEnd", 1);
        if (auto* tutorial = HudTutorial()) {
            tutorial->gameObject().SetActive(false);
            if (tutorial->TutorialGameObject) tutorial->TutorialGameObject->gameObject().SetActive(false);
        }
    }

    for (auto& effect : magnetParticles)
        if (effect) effect->Stop();
    if (magnetParticle) magnetParticle->Stop();

    // Undoes FlyHook's setup: the body goes back to being tweened, with its light mass and a
    // dynamic rope attachment. The sequencer has already fastened the catch to the magnet, so it
    // travels along.
    magnetRigidbody->SetIsKinematic(true);
    magnetRigidbody->SetMass(1.f);
    buoyAttachment->SetAttachmentType(Engine::RopeAttachmentType::Dynamic);

    Engine::Tweens::Rotate(*magnet, fishMoneyPosition->rotation(), 2.f)
        .SetEase(Engine::Ease::InOutSine)
        .SetUpdate(Engine::TweenUpdate::Physics);
    // The goal is read once, at this call. Move and turn both take 2 seconds, the time the
    // sequencer waits before it counts the money.
    Engine::Tweens::Move(*magnet, fishMoneyPosition->position(), 2.f)
        .SetEase(Engine::Ease::InOutSine)
        .SetUpdate(Engine::TweenUpdate::Physics);

    Engine::Ref<Engine::Animator> animator = rodAnimator;
    Engine::Observable::Timer(1.f).TakeUntilDisable(this).Subscribe([animator](int64_t) {
        if (animator) animator->SetTrigger("Take Fishes");
    });
}

// Called 4 seconds after PullTheRod, when the 2 second tweens home are over; releasing the body
// earlier would let physics pull against them.
void HookController::ReturnShotReady() {
    magnetRigidbody->SetConstraints(Engine::RigidbodyConstraints::None);
    rodAnimator->SetTrigger("Idle");
    magnetRigidbody->SetIsKinematic(false);
}

void HookController::ShotLengthUpdate(float targetLengthValue) {
    LevelUpRod();
    lengthValue = targetLengthValue;
    for (auto& stage : hookUpgradeObjects)
        if (stage) stage->SetActive(false);
    if (!hookUpgradeObjects.empty()) {
        // Each 3 units of length bring the next stage, and the last one stays for anything longer.
        // With three stages, length 7 gives 7 / 3 = 2.33, so stage 2, and length 12 gives 4,
        // clamped to 2.
        const int last = static_cast<int>(hookUpgradeObjects.size()) - 1;
        // A negative length would index before the first stage; it shows the first.
        const int stage = std::clamp(static_cast<int>(lengthValue / kRodStageLength), 0, last);
        if (auto* shown = hookUpgradeObjects[static_cast<size_t>(stage)].Get()) shown->SetActive(true);
    }
    // Keeps JumpPosition in step with the new length between casts. The check is needed because an
    // upgrade can arrive even when the hook is not playable.
    if (targetFlyPosition) JumpPosition = LineReach();
}

void HookController::LevelUpRod() {
    if (levelUpRodParticle) levelUpRodParticle->Play();
    if (!rodMainParent) return;
    // rodScaleTween holds whichever half of the pulse is running, growing or shrinking, so a quick
    // second upgrade stops it and two tweens don't fight over the scale.
    if (rodScaleTween.IsActive()) rodScaleTween.Kill(false);
    Engine::Ref<HookController> self(this);
    rodScaleTween = Engine::Tweens::Scale(*rodMainParent, glm::vec3(1.2f), 0.25f)
                        .SetEase(Engine::Ease::OutSine)
                        .SetUpdate(Engine::TweenUpdate::Physics)
                        .OnComplete([self] {
                            if (!self || !self->rodMainParent) return;
                            // The second half returns to a scale of exactly 1, so repeated
                            // upgrades don't add up.
                            self->rodScaleTween =
                                Engine::Tweens::Scale(*self->rodMainParent, glm::vec3(1.f), 0.25f)
                                    .SetEase(Engine::Ease::InSine)
                                    .SetUpdate(Engine::TweenUpdate::Physics);
                        });
}

} // namespace Orvo::Tidewick
