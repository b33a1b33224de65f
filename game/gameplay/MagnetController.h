#pragma once
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/timers/Subscription.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/Collectable.h"
#include "game/gameplay/CollectableLookup.h"

namespace Orvo::Managers {
class AudioManager;
}
namespace Orvo::Utility {
class HapticController;
}

namespace Orvo::Tidewick {

class CollectableController;
class PlayerSwerveController;

// The magnet's field. Every physics step while it is on it draws the collectables within its
// radius toward its centre (coins by a force, big objects by steering their velocity), outlines
// the big object it homes in on and shows the cursor ring; at the reel it gathers the catch and
// carries it home, and its payout turns the catch into money.
class MagnetController : public Engine::Component {
public:
    // Recycle queue: every collectable gathered at a reel, in gathering order; the spawner lays
    // the coins again from it after the payout.
    std::vector<Engine::Ref<Collectable>> CatchObjects;
    // Payout queue: the same collectables, consumed one per payout tick.
    std::vector<Engine::Ref<Collectable>> catchObjects;
    // Current outline highlight power.
    float lightPower = 0;

    // Applies the Magnet upgrade's value m: strength m + 1, radius 2m + 4.
    void SetMagnetForce(float magnetForceMultiplierNew);
    void MagnetForceEnabledChange(bool status);
    // The reel's stronger pull, 1.3 times the standard strength, and back.
    void PullTheRodForce();
    void ReturnStandartForce();
    // Gathers everything within 4 of the centre into both queues and attaches it to the magnet.
    void KinematicAllMagnetObject();
    void ForceChange();
    // Starts paying out the payout queue over one second and returns how many big objects it
    // holds.
    int GetMoney();

    float ForceMultiplier() const { return forceMultiplier; }
    float ForceRadius() const { return forceRadius; }
    float StandartForce() const { return standartForce; }
    bool MagnetForceEnabled() const { return magnetForceEnabled; }
    bool IsCursorOpen() const { return cursorOpen; }
    bool ColorChangeRed() const { return colorChangeRed; }
    glm::vec4 TargetCursorColor() const { return targetCursorColor; }
    static constexpr const char* kFarCursorSprite = "Sprites/CursorRingFar.png";
    Collectable* LastCollectable() const { return lastCollectable.Get(); }
    Engine::Transform* MagnetTargetBigObjectPoint() const { return magnetTargetBigObjectPoint.Get(); }
    float ProgressValue() const { return progressValue; }
    float TargetProgressValue() const { return targetProgressValue; }
    Engine::Transform* CenterOfMagnetForce() const { return centerOfMagnetForce.Get(); }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void MagnetForce();
    void CursorController();
    void SetProgressBar();
    void CursorOpen();
    void CursorClose();
    void SetParticleColor();
    void RedColor();
    void GreenColor();
    void ShowCursorSprite(bool close);
    void LoadFarCursorSprite();
    void LevelUp();
    struct Payout;
    void PayoutTick(Payout& record);
    void Credit(const glm::vec3& from, float delayAppend, int appendValue);
    // The collectable of a collider the field found, or null (reported once) when the collider
    // carries none.
    Collectable* CollectableOf(Engine::Collider& collider);
    void CheckCarryPoses();

    Engine::Ref<Engine::Transform> centerOfMagnetForce;
    float forceMultiplier = 50;
    float forceRadius = 1;
    int targetLayerMask = 0;
    Engine::Ref<Engine::Transform> magnetParticleScaleTransform;
    std::vector<Engine::Ref<Engine::Transform>> bigObjectKinematicPositions;
    glm::vec4 greenColor{0, 1, 0, 1};
    glm::vec4 redColor{1, 0, 0, 1};
    std::vector<Engine::Ref<Engine::Transform>> magnetParticleTransforms;
    Engine::Ref<Engine::Transform> cursorTransform;
    Engine::Ref<Engine::SpriteRenderer> cursorSpriteRenderer;
    // The ring's shape says near or far as well as its colour, for players who cannot tell the
    // green from the red: whole when near, broken when far. Unset, near is the renderer's own
    // sprite and far the broken ring of the game's sprites.
    Engine::Ref<Engine::Sprite> closeCursorSprite;
    Engine::Ref<Engine::Sprite> farCursorSprite;
    Engine::Ref<Engine::Transform> cursorScaleTranform;
    Engine::Ref<Engine::ParticleSystem> magnetLevelUpParticle;
    Engine::Ref<Engine::Transform> magnetScaleTransform;
    glm::vec3 targetDirection{0};
    float targetDistance = 0;
    glm::vec3 targetForce{0};
    glm::vec3 bigObjectForce{0};
    float standartForce = 0;
    Engine::Ref<CollectableController> collectableController;
    bool magnetForceEnabled = false;
    Engine::Ref<Collectable> targetCollectable;
    Engine::Ref<Engine::Transform> nearPoint;
    Engine::Ref<Engine::Transform> magnetTargetBigObjectPoint;
    bool bigObjectContactTarget = false;
    Engine::Ref<PlayerSwerveController> playerSwerveController;
    bool colorChangeRed = false;
    float colorDistance = 0;
    float magnetForceMultiplier = 0;
    Engine::Tween cursorOpenTween;
    bool cursorOpen = false;
    glm::vec4 targetCursorColor{0, 0, 0, 0};
    Engine::Tween magnetScaleTween;
    Engine::Ref<Engine::Animator> progressBarAnimator;
    float totalZDistance = 81;
    float progressValue = 0;
    float targetProgressValue = 0;
    Engine::Ref<Orvo::Utility::HapticController> hapticController;
    Engine::Ref<Collectable> lastCollectable;
    float targetLightPower = 5;
    bool lightActive = false;
    Engine::Ref<Orvo::Managers::AudioManager> audioManager;

    // One payout's state, shared by its ticks: shrink time of each paid object, ticks done and
    // ticks planned.
    struct Payout {
        float closeTime = 0.25f;
        int counter = 0;
        int loopTime = 0;
    };
    Engine::Subscription payoutTimer;
    // The overlap query's results, kept so the field allocates nothing per step.
    std::vector<Engine::Collider*> hits;
    // The collectable of each collider the field met, remembered for the next steps.
    CollectableLookup collectables{1024};
    // Colliders already reported for carrying no collectable, so each is reported once.
    std::vector<Engine::Ref<Engine::Collider>> reportedColliders;
};

} // namespace Orvo::Tidewick
