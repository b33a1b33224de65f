/*
 * Pulls collectables towards the magnet, shows the player how the pull on a big object is going,
 * and turns the catch into money. While the force is enabled, a physics step first applies the
 * pull and picks the big object in contact, then draws the cursor and outline from that choice. At
 * the end of a cast KinematicAllMagnetObject hangs nearby objects under the magnet and lists them,
 * and GetMoney pays that list out one entry per timer tick. The pull and the gathering share the
 * hits buffer, so its contents hold only until the next query.
 */
#include "game/gameplay/MagnetController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/Context.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/FieldVisitor.h"
#include "engine/math/Lerp.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/timers/Observable.h"
#include "engine/tween/Tweens.h"
#include "game/core/MainManager.h"
#include "game/economy/Money.h"
#include "game/gameplay/BigObjectPayout.h"
#include "game/gameplay/CollectableController.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/gameplay/SceneDataReport.h"
#include "game/gameplay/SmallObjectSpawner.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/HapticController.h"
#include "game/ui/MenuManager.h"

namespace Orvo::Tidewick {
namespace {

constexpr float kGatherRadius = 4.f;
constexpr float kReelFactor = 1.3f;
constexpr float kPunchTime = 0.25f;
constexpr float kCursorTime = 0.25f;
constexpr float kCarryTime = 1.f;
// Step between the delays of one big object's icons: four icons get 0, 0.05, 0.10 and 0.15.
constexpr float kIconSpacing = 0.05f;

// Built once: the outline is written every physics step and must not allocate its names.
const std::string kOutlineColor = "_OutlineColor";
const std::string kOutlineWidth = "_OutlineWidth";
const std::string kHighlightColorPower = "_HighlightColorPower";
const std::string kProgressValue = "ProgressValue";

// Gives a zero vector for a near-zero length, so an object sitting exactly on the field centre
// gets no direction instead of a division by zero that would put NaN into its physics body.
glm::vec3 Normalised(const glm::vec3& v) {
    float length = glm::length(v);
    return length > 0.00001f ? v / length : glm::vec3(0);
}

} // namespace

void MagnetController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("centerOfMagnetForce", centerOfMagnetForce);
    v.Field("forceMultiplier", forceMultiplier);
    v.Field("forceRadius", forceRadius);
    v.Field("targetLayerMask", targetLayerMask);
    v.Field("magnetParticleScaleTransform", magnetParticleScaleTransform);
    v.Field("bigObjectKinematicPositions", bigObjectKinematicPositions);
    v.Field("greenColor", greenColor);
    v.Field("redColor", redColor);
    v.Field("magnetParticleTransforms", magnetParticleTransforms);
    v.Field("cursorTransform", cursorTransform);
    v.Field("cursorSpriteRenderer", cursorSpriteRenderer);
    v.Field("closeCursorSprite", closeCursorSprite);
    v.Field("farCursorSprite", farCursorSprite);
    v.Field("cursorScaleTranform", cursorScaleTranform);
    v.Field("magnetLevelUpParticle", magnetLevelUpParticle);
    v.Field("magnetScaleTransform", magnetScaleTransform);
    v.Field("targetLightPower", targetLightPower);
}

void MagnetController::Awake() {
    // Room for a crowded lane, so the query and the catch lists never have to grow during play.
    hits.reserve(256);
    catchObjects.reserve(256);
    // Two lists receive the same catches: the payout empties catchObjects as it goes, while
    // CatchObjects is only appended to here.
    CatchObjects.reserve(256);
    // A catch puts everything the query found under the magnet.
    transform().ReserveChildren(static_cast<size_t>(transform().childCount()) + hits.capacity());
}

void MagnetController::Start() {
    auto* main = Managers::MainManager::Instance();
    collectableController = main->CollectableController;
    audioManager = Engine::Ref<Managers::AudioManager>(main->AudioManager());
    if (auto* menu = main->MenuManager()) progressBarAnimator = menu->ProgressBarAnimator;
    hapticController = Engine::Ref<Utility::HapticController>(Utility::HapticController::Instance());
    if (auto* registry = GameClassesReferences::Instance())
        playerSwerveController = registry->PlayerSwerveController;
    // The z at which the progress bar is full, since SetProgressBar divides by it: z = 40.5 gives
    // 0.5.
    totalZDistance = 81;
    // Loaded now rather than on the first big object in range, in the middle of a round.
    LoadFarCursorSprite();

    if (!centerOfMagnetForce) {
        SceneDataReport::Warn(*this, "centerOfMagnetForce",
                              "no field centre; the field acts around the magnet's own pivot");
    }
    CheckCarryPoses();
}

// Every kind of big object the level holds needs a carry pose; one without is carried home where
// it was attached rather than crashing the reel.
void MagnetController::CheckCarryPoses() {
    // One slot per known kind, plus a last one shared by all values outside the range, so a kind
    // is reported once however many objects have it.
    bool reported[kBigObjectKindCount + 1] = {};
    const Engine::Scene* scene = gameObject().scene();
    for (Collectable* c : Engine::Objects::FindObjectsOfType<Collectable>(true)) {
        if (!c->BigObject || c->gameObject().scene() != scene) continue;
        const int kind = static_cast<int>(c->BigObjectType);
        const bool known = kind >= 0 && kind < kBigObjectKindCount;
        const size_t slot = known ? static_cast<size_t>(kind) : kBigObjectKindCount;
        if (reported[slot]) continue;
        if (known && slot < bigObjectKinematicPositions.size() && bigObjectKinematicPositions[slot]) continue;
        reported[slot] = true;
        SceneDataReport::Warn(*this, "bigObjectKinematicPositions[" + std::to_string(kind) + "]",
                              "no carry pose for the kind of big object '" + c->gameObject().name() +
                                  "'; it is carried home where it is attached");
    }
}

// Runs for the hits of every query, so a collider without a Collectable is remembered and warned
// about once, not on each physics step. Callers must expect null and skip the hit.
Collectable* MagnetController::CollectableOf(Engine::Collider& collider) {
    if (auto* c = collectables.Find(collider)) return c;
    for (auto& seen : reportedColliders)
        if (seen.Get() == &collider) return nullptr;
    reportedColliders.emplace_back(&collider);
    SceneDataReport::Warn(collider, "layer",
                          "a collider on the magnet's layers without a Collectable; the magnet ignores it");
    return nullptr;
}

// Derives the whole field from one upgrade value. For a value of 1 the multiplier and
// standartForce become 2, the radius 6 and the particle scale 2.5. Calling it during the reel
// replaces the boosted multiplier with the plain one.
void MagnetController::SetMagnetForce(float magnetForceMultiplierNew) {
    const float m = magnetForceMultiplierNew;
    LevelUp();
    magnetForceMultiplier = m;
    forceMultiplier = m + 1.f;
    forceRadius = 2.f * m + 4.f;
    standartForce = m + 1.f;
    for (auto& particle : magnetParticleTransforms)
        if (particle) particle->SetLocalScale(glm::vec3(1.5f + m));
    // Must follow the new forceRadius, which it copies into the particle's scale.
    ForceChange();
    if (cursorScaleTranform) cursorScaleTranform->SetLocalScale(glm::vec3(0));
}

void MagnetController::MagnetForceEnabledChange(bool status) { magnetForceEnabled = status; }

// Computed from standartForce rather than from the current multiplier, so repeated calls do not
// compound: 2 becomes 2.6 and stays 2.6.
void MagnetController::PullTheRodForce() { forceMultiplier = standartForce * kReelFactor; }

void MagnetController::ReturnStandartForce() { forceMultiplier = standartForce; }

void MagnetController::ForceChange() {
    if (magnetParticleScaleTransform) magnetParticleScaleTransform->SetLocalScale(glm::vec3(forceRadius));
}

// Swells the magnet to 0.2 and settles it at 0.14, a quarter of a second each way. Both legs are
// stored in magnetScaleTween, so a second level-up stops whichever is running before two tweens
// write the same scale.
void MagnetController::LevelUp() {
    if (magnetLevelUpParticle) magnetLevelUpParticle->Play();
    if (magnetScaleTween.IsActive()) magnetScaleTween.Kill(false);
    if (!magnetScaleTransform) return;
    Engine::Ref<MagnetController> self(this);
    magnetScaleTween = Engine::Tweens::Scale(*magnetScaleTransform, glm::vec3(0.2f), kPunchTime)
                           .SetEase(Engine::Ease::OutSine)
                           .SetUpdate(Engine::TweenUpdate::Physics)
                           .OnComplete([self] {
                               // The tween can finish after the component or its scale transform
                               // is gone, so both are checked again here.
                               if (!self || !self->magnetScaleTransform) return;
                               self->magnetScaleTween = Engine::Tweens::Scale(*self->magnetScaleTransform,
                                                                              glm::vec3(0.14f), kPunchTime)
                                                            .SetEase(Engine::Ease::InSine)
                                                            .SetUpdate(Engine::TweenUpdate::Physics);
                           });
}

// MagnetForce goes first because it chooses the object and colour that CursorController draws in
// the same step. The progress bar is updated even while the force is off.
void MagnetController::FixedUpdate() {
    if (magnetForceEnabled) {
        MagnetForce();
        CursorController();
    }
    SetProgressBar();
}

// The pull grows as an object comes closer, in proportion to the radius minus the distance. With
// radius 6, multiplier 2 and an object factor of 1, the strength is 4 at distance 4 and 10 at
// distance 1.
void MagnetController::MagnetForce() {
    const float dt = Engine::Time::fixedDeltaTime();
    const Engine::Transform& centre = centerOfMagnetForce ? *centerOfMagnetForce : transform();
    const glm::vec3 C = centre.position();
    const float R = forceRadius;
    const float M = forceMultiplier;

    const int count =
        Engine::Physics::OverlapSphereNonAlloc(C, R, hits, static_cast<uint32_t>(targetLayerMask));
    // Contact is worked out anew each step; the flag stays false unless a big object is among the
    // hits.
    bigObjectContactTarget = false;
    for (int i = 0; i < count; ++i) {
        Engine::Collider* collider = hits[static_cast<size_t>(i)];
        Collectable* o = CollectableOf(*collider);
        if (!o) continue;
        targetCollectable = Engine::Ref<Collectable>(o);
        Engine::Rigidbody* body = o->MyRigidbody.Get();

        if (o->BigObject) {
            // Distance and direction for a big object are taken from this point instead of its
            // pivot, as a large body can be within reach while its pivot is far off.
            Engine::Transform* point = o->GetNearPoint(centre);
            nearPoint = Engine::Ref<Engine::Transform>(point);
            // The first big object among the hits gets the outline, the cursor and the steering
            // contact; further ones in the same step are still pulled. When the choice changes,
            // the previous object's outline is closed first.
            if (!bigObjectContactTarget) {
                if (lastCollectable && lastCollectable.Get() != o) lastCollectable->CloseOutline();
                lastCollectable = Engine::Ref<Collectable>(o);
                magnetTargetBigObjectPoint = nearPoint;
            }
            bigObjectContactTarget = true;

            const glm::vec3 toCentre = C - point->position();
            targetDirection = Normalised(toCentre);
            targetDistance = glm::length(toCentre);
            const float k = M * std::fabs(R - targetDistance) * o->ForceMultiplier;
            // The vertical part is dropped, so a big object is drawn along the ground plane and
            // not lifted.
            targetForce = glm::vec3(targetDirection.x * k, 0.f, targetDirection.z * k);

            // TimeToPull gives the pull a rhythm. It advances while the force exceeds 2 and
            // pauses, without resetting, when the force is weaker. Once it reaches 4 it runs on
            // regardless of force: between 4 and 5 the pull drops to 65%, so a force of 10 becomes
            // 6.5, then full pull returns until the count passes 6 and starts again from 0.
            if (glm::length(targetForce) > 2.f || o->TimeToPull >= 4.f) o->TimeToPull += dt;
            bigObjectForce = o->TimeToPull > 4.f && o->TimeToPull < 5.f ? targetForce * 0.65f : targetForce;
            if (o->TimeToPull > 6.f) o->TimeToPull = 0.f;

            if (body) {
                const glm::vec3 v = body->velocity();
                // The force vector serves as a target velocity that the body eases towards; a 0.02
                // s step covers 1% of the gap. Small objects below get a real physics force
                // instead, vertical part included.
                body->SetVelocity(v + (bigObjectForce - v) * Engine::Clamp01(dt * 0.5f));
            }
        } else {
            const glm::vec3 toCentre = C - collider->transform().position();
            targetDirection = Normalised(toCentre);
            targetDistance = glm::length(toCentre);
            const float k = M * std::fabs(R - targetDistance) * o->ForceMultiplier;
            targetForce = targetDirection * k;
            if (body) body->AddForce(targetForce, Engine::ForceMode::Force);
        }
    }

    auto* swerve = playerSwerveController.Get();
    // The cursor tweens start only when contact begins or ends, guarded by cursorOpen, whereas the
    // swerve controller is told the contact state on every step.
    if (bigObjectContactTarget) {
        if (!cursorOpen) CursorOpen();
        if (swerve) swerve->BigObjectContactStart(magnetTargetBigObjectPoint.Get());
    } else {
        if (cursorOpen) CursorClose();
        if (swerve) swerve->BigObjectContactEnd();
        // Closing the outline and forgetting the object together keeps CursorController from
        // painting it again in this same step.
        if (lastCollectable) {
            lastCollectable->CloseOutline();
            lastCollectable.Reset();
        }
    }
    SetParticleColor();
}

// Switches between green and red at half the field radius: with radius 6, a distance of 2.9 is
// green and 3 is red. The colorChangeRed flag lets each crossing act once, otherwise the vibration
// would fire on every step.
void MagnetController::SetParticleColor() {
    if (!bigObjectContactTarget || !magnetTargetBigObjectPoint) return;
    const glm::vec3 C = centerOfMagnetForce ? centerOfMagnetForce->position() : transform().position();
    colorDistance = glm::distance(C, magnetTargetBigObjectPoint->position());
    const float half = forceRadius * 0.5f;
    if (colorDistance < half && colorChangeRed) {
        colorChangeRed = false;
        GreenColor();
    } else if (colorDistance >= half && !colorChangeRed) {
        colorChangeRed = true;
        RedColor();
    }
}

void MagnetController::ShowCursorSprite(bool close) {
    Engine::SpriteRenderer* ring = cursorSpriteRenderer.Get();
    if (!ring) return;
    // With no close sprite set, the one the renderer carries now is kept as the close picture.
    // This has to happen before the assignment below, which may replace it with the far one.
    if (!closeCursorSprite) closeCursorSprite = ring->sprite;
    LoadFarCursorSprite();
    ring->sprite = close ? closeCursorSprite : farCursorSprite;
}

void MagnetController::LoadFarCursorSprite() {
    // Returns at once when the sprite is already there; after a failed load the next
    // ShowCursorSprite tries again.
    if (farCursorSprite || !cursorSpriteRenderer) return;
    if (auto* assets = Engine::Context::Current().Get<Engine::AssetDatabase>())
        farCursorSprite = Engine::Ref<Engine::Sprite>(assets->Load<Engine::Sprite>(kFarCursorSprite));
}

// Sets only the target colour; CursorController fades the ring and the outline towards it over the
// following steps.
void MagnetController::GreenColor() {
    targetCursorColor = greenColor;
    ShowCursorSprite(true);
    if (hapticController) hapticController->Vibrate(Engine::HapticTypes::Failure);
}

void MagnetController::RedColor() {
    targetCursorColor = redColor;
    ShowCursorSprite(false);
    if (hapticController) hapticController->Vibrate(Engine::HapticTypes::Failure);
}

void MagnetController::CursorController() {
    const float dt = Engine::Time::fixedDeltaTime();
    const glm::vec3 C = centerOfMagnetForce ? centerOfMagnetForce->position() : transform().position();
    if (cursorTransform) cursorTransform->SetPosition(C);

    // The outline follows the ring's faded colour, or takes the target colour directly when there
    // is no ring renderer.
    glm::vec4 cursorColor = targetCursorColor;
    if (auto* sprite = cursorSpriteRenderer.Get()) {
        // Covers 6% of the remaining difference in a 0.02 s step. The clamp stops a long step from
        // overshooting the target.
        sprite->color += (targetCursorColor - sprite->color) * Engine::Clamp01(dt * 3.f);
        cursorColor = sprite->color;
    }

    lightPower += (targetLightPower - lightPower) * Engine::Clamp01(dt * 6.f);
    if (lightActive && lightPower < 1.1f) {
        lightActive = false;
        targetLightPower = 3.f;
    }
    if (!lightActive && lightPower > 4.9f) {
        lightActive = true;
        targetLightPower = 1.f;
    }

    // Set by MagnetForce while a big object is in contact and null otherwise, so nothing is
    // outlined without contact.
    Collectable* outlined = lastCollectable.Get();
    if (!outlined) return;
    auto outline = [&](Engine::Material* m) {
        if (!m) return;
        m->SetColor(kOutlineColor, cursorColor);
        m->SetFloat(kOutlineWidth, 20.f);
        m->SetFloat(kHighlightColorPower, lightPower);
    };
    if (auto* renderer = outlined->MeshRenderer.Get())
        for (int i = 0; i < renderer->materialCount(); ++i)
            outline(renderer->materialAt(i));
    for (auto& dirt : outlined->DirtMeshRenderers)
        if (auto* renderer = dirt.Get()) outline(renderer->material());
}

// The flag is set even when there is no cursor transform, so MagnetForce does not call this again
// each step. Killing the old tween lets an opening take over from a half-finished closing at its
// current scale.
void MagnetController::CursorOpen() {
    cursorOpen = true;
    if (cursorOpenTween.IsActive()) cursorOpenTween.Kill(false);
    if (cursorTransform)
        cursorOpenTween = Engine::Tweens::Scale(*cursorTransform, glm::vec3(1), kCursorTime)
                              .SetEase(Engine::Ease::OutSine)
                              .SetUpdate(Engine::TweenUpdate::Physics);
}

void MagnetController::CursorClose() {
    cursorOpen = false;
    if (cursorOpenTween.IsActive()) cursorOpenTween.Kill(false);
    if (cursorTransform)
        cursorOpenTween = Engine::Tweens::Scale(*cursorTransform, glm::vec3(0), kCursorTime)
                              .SetEase(Engine::Ease::OutSine)
                              .SetUpdate(Engine::TweenUpdate::Physics);
}

void MagnetController::SetProgressBar() {
    const float dt = Engine::Time::fixedDeltaTime();
    const float z = transform().position().z;
    // Positions at or behind z = 0 count as no progress, and the clamp holds the bar at full
    // beyond the total distance.
    targetProgressValue = Engine::Clamp01(z > 0.f ? z / totalZDistance : 0.f);
    // Smooths jumps: with a 0.02 s step the bar closes a tenth of the gap, so a target of 0.5 is
    // approached from 0 as 0.05, then 0.095.
    progressValue += (targetProgressValue - progressValue) * Engine::Clamp01(dt * 5.f);
    if (auto* animator = progressBarAnimator.Get()) animator->SetFloat(kProgressValue, progressValue);
}

// Gathers within the fixed kGatherRadius, not the upgradable forceRadius, so a stronger magnet
// pulls from farther away but does not gather from farther away.
void MagnetController::KinematicAllMagnetObject() {
    const glm::vec3 C = centerOfMagnetForce ? centerOfMagnetForce->position() : transform().position();
    const int count = Engine::Physics::OverlapSphereNonAlloc(C, kGatherRadius, hits,
                                                             static_cast<uint32_t>(targetLayerMask));
    // Marks where this call's entries begin; the duplicate check below searches from here on.
    const size_t gatheredBefore = catchObjects.size();
    for (int i = 0; i < count; ++i) {
        Collectable* o = CollectableOf(*hits[static_cast<size_t>(i)]);
        if (!o) continue;
        // An object with several colliders is still one catch: paid and counted once.
        if (std::any_of(catchObjects.begin() + static_cast<std::ptrdiff_t>(gatheredBefore),
                        catchObjects.end(), [o](const Engine::Ref<Collectable>& c) { return c.Get() == o; }))
            continue;
        o->transform().SetParent(&transform(), true);
        catchObjects.emplace_back(o);
        CatchObjects.emplace_back(o);
        if (!o->BigObject) continue;

        // Comes before the pose lookup, so a big object without a carry pose is still caught and
        // merely keeps its place under the magnet.
        o->BigObjectCatch();
        // A negative kind turns into a huge unsigned number here, so the single bound check below
        // rejects it as well.
        const auto kind = static_cast<size_t>(o->BigObjectType);
        Engine::Transform* pose =
            kind < bigObjectKinematicPositions.size() ? bigObjectKinematicPositions[kind].Get() : nullptr;
        if (!pose) continue;
        // The tweens work in local space because the object is now a child of the magnet, which
        // may keep moving while the pose is reached.
        Engine::Tweens::LocalMove(o->transform(), pose->localPosition(), kCarryTime)
            .SetUpdate(Engine::TweenUpdate::Physics)
            .SetEase(Engine::Ease::OutSine);
        Engine::Tweens::LocalRotate(o->transform(), pose->localRotation(), kCarryTime)
            .SetUpdate(Engine::TweenUpdate::Physics)
            .SetEase(Engine::Ease::OutSine);
    }
}

// Starts the payout and returns at once with the number of big objects caught, before any entry is
// paid. An empty catch returns 0 without a timer, which also avoids dividing by zero in the
// interval.
int MagnetController::GetMoney() {
    if (catchObjects.empty()) return 0;
    int bigObjects = 0;
    for (auto& c : catchObjects)
        if (c && c->BigObject) ++bigObjects;

    // The tick interval is 1/n, so any catch takes about one second to pay: 20 entries come 0.05 s
    // apart. The subscription ends when the component is disabled, which is why its callback can
    // hold a plain this.
    const int n = static_cast<int>(catchObjects.size());
    Payout record;
    record.loopTime = n;
    // The record rides in the timer's callback, which keeps it from tick to tick.
    payoutTimer = Engine::Observable::Interval(1.f / static_cast<float>(n))
                      .Take(n)
                      .TakeUntilDisable(this)
                      .Subscribe([this, record](int64_t) mutable { PayoutTick(record); });
    return bigObjects;
}

void MagnetController::Credit(const glm::vec3& from, float delayAppend, int appendValue) {
    // Without the HUD's launcher the money still arrives, only without its flight.
    if (auto* launcher = collectableController.Get())
        launcher->DollarCollect(from, delayAppend, appendValue);
    else
        Managers::Currencies::PayMoney(appendValue);
}

// Pays one entry per tick in the order of catching. An entry whose object is gone still uses up
// its tick, so the count stays in line with the timer.
void MagnetController::PayoutTick(Payout& record) {
    if (audioManager) audioManager->PlayAudio(AudioID::Coin);
    if (hapticController) hapticController->Vibrate(Engine::HapticTypes::MediumImpact);

    if (!catchObjects.empty()) {
        // Copied out before the erase, which would otherwise destroy the reference still needed
        // here and in the tween's callback.
        Engine::Ref<Collectable> entry = catchObjects.front();
        catchObjects.erase(catchObjects.begin());
        if (Collectable* o = entry.Get()) {
            const glm::vec3 at = o->transform().position();
            if (o->BigObject) {
                // BigObjectPayout(V) in all: q icons worth q each.
                const int q = BigObjectIconCount(o->DollarValue);
                // With q = 5 this makes five credits of 5, 25 in all, scattered up to one unit
                // either side along x and delayed from 0 to 0.2.
                for (int i = 0; i < q; ++i) {
                    const float s = Engine::Random::Range(-1.f, 1.f);
                    Credit(at + glm::vec3(1, 0, 0) * s, static_cast<float>(i) * kIconSpacing, q);
                }
            } else {
                Credit(at, 0.f, o->DollarValue);
            }
            const bool big = o->BigObject;
            // Every paid object shrinks to nothing, but only big ones are deactivated afterwards;
            // small ones stay active at scale zero.
            Engine::Tweens::Scale(o->transform(), glm::vec3(0), record.closeTime)
                .SetEase(Engine::Ease::OutSine)
                .SetUpdate(Engine::TweenUpdate::Physics)
                .OnComplete([entry, big] {
                    if (big && entry) entry->gameObject().SetActive(false);
                });
        }
    }

    // True on the last tick only, so the spawner is refreshed once per payout, after the final
    // entry has been taken off the list.
    if (++record.counter == record.loopTime) {
        auto* registry = GameClassesReferences::Instance();
        if (auto* spawner = registry ? registry->SmallObjectSpawner.Get() : nullptr)
            spawner->UpdateSmallObject();
    }
}

} // namespace Orvo::Tidewick
