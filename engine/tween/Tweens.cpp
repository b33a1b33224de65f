/*
 * Turns each factory call into one record on the current TweenRunner and returns the Tween that
 * came with it. Two helpers fill what the kinds share, the duration and, for transforms, the
 * target; the factory then writes the end value its kind needs. No object is moved or read here.
 * Durations are stored as given.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/Transform.h"
#include "engine/tween/TweenRunner.h"

namespace Engine {
namespace {
using Kind = TweenRunner::Kind;

TweenRunner& Runner() {
    TweenRunner* runner = TweenRunner::Current();
    if (!runner) throw std::logic_error("no TweenRunner is running");
    return *runner;
}

// Create points the caller's r at the new record, so callers may declare it uninitialised but must
// not touch it before this returns. Without a runner the throw comes before Create.
Tween Make(Kind kind, float duration, TweenRunner::Record*& r) {
    Tween tween = Runner().Create(kind, r);
    r->duration = duration;
    return tween;
}

Tween MakeOn(Kind kind, Transform& transform, float duration, TweenRunner::Record*& r) {
    Tween tween = Make(kind, duration, r);
    r->target = Ref<Transform>(&transform);
    // Marks a transform tween; the To kinds skip this helper.
    r->hasTarget = true;
    return tween;
}
} // namespace

Tween Tweens::Move(Transform& transform, const glm::vec3& worldTarget, float duration) {
    TweenRunner::Record* r;
    Tween tween = MakeOn(Kind::Move, transform, duration, r);
    r->to = worldTarget;
    return tween;
}

Tween Tweens::LocalMove(Transform& transform, const glm::vec3& localTarget, float duration) {
    TweenRunner::Record* r;
    Tween tween = MakeOn(Kind::LocalMove, transform, duration, r);
    r->to = localTarget;
    return tween;
}

Tween Tweens::Rotate(Transform& transform, const glm::vec3& worldEulerDegrees, float duration) {
    // A quaternion keeps an orientation, not a number of turns: 370 degrees about one axis ends
    // where 10 does.
    return Rotate(transform, EulerToQuat(worldEulerDegrees), duration);
}

Tween Tweens::Rotate(Transform& transform, const glm::quat& worldRotation, float duration) {
    TweenRunner::Record* r;
    Tween tween = MakeOn(Kind::Rotate, transform, duration, r);
    // Any length is accepted: only the direction of the quaternion counts, and glm makes a zero
    // one the identity.
    r->toRotation = glm::normalize(worldRotation);
    return tween;
}

Tween Tweens::LocalRotate(Transform& transform, const glm::vec3& localEulerDegrees, float duration) {
    return LocalRotate(transform, EulerToQuat(localEulerDegrees), duration);
}

Tween Tweens::LocalRotate(Transform& transform, const glm::quat& localRotation, float duration) {
    TweenRunner::Record* r;
    Tween tween = MakeOn(Kind::LocalRotate, transform, duration, r);
    r->toRotation = glm::normalize(localRotation);
    return tween;
}

Tween Tweens::Scale(Transform& transform, const glm::vec3& target, float duration) {
    TweenRunner::Record* r;
    Tween tween = MakeOn(Kind::Scale, transform, duration, r);
    r->to = target;
    return tween;
}

Tween Tweens::Jump(Transform& transform, const glm::vec3& worldTarget, float jumpPower, int numJumps,
                   float duration) {
    TweenRunner::Record* r;
    Tween tween = MakeOn(Kind::Jump, transform, duration, r);
    r->to = worldTarget;
    r->jumpPower = jumpPower;
    // At least one arc: 0 and -3 both store 1, 4 stays 4.
    r->jumps = numJumps < 1 ? 1 : numJumps;
    return tween;
}

Tween Tweens::PunchScale(Transform& transform, const glm::vec3& punch, float duration, int vibrato,
                         float elasticity) {
    TweenRunner::Record* r;
    Tween tween = MakeOn(Kind::PunchScale, transform, duration, r);
    // Here `to` holds the size of the swing, not a scale to end on.
    r->to = punch;
    r->vibrato = vibrato < 1 ? 1 : vibrato;
    // Kept within 0 to 1, so 1.5 is stored as 1.
    r->elasticity = std::clamp(elasticity, 0.f, 1.f);
    return tween;
}

Tween Tweens::To(InlineFunction<float()> getter, InlineFunction<void(float)> setter, float endValue,
                 float duration) {
    TweenRunner::Record* r;
    Tween tween = Make(Kind::Float, duration, r);
    // The record takes over both callables and has no target, so whatever they capture by
    // reference must live as long as the tween uses them.
    r->getFloat = std::move(getter);
    r->setFloat = std::move(setter);
    r->toValue = endValue;
    return tween;
}

Tween Tweens::To(InlineFunction<glm::vec3()> getter, InlineFunction<void(const glm::vec3&)> setter,
                 const glm::vec3& endValue, float duration) {
    TweenRunner::Record* r;
    Tween tween = Make(Kind::Vec3, duration, r);
    r->getVec3 = std::move(getter);
    r->setVec3 = std::move(setter);
    r->to = endValue;
    return tween;
}

// Throws like the factories when no runner is current, which matters to code that runs during
// teardown.
int Tweens::Kill(Transform& transform, bool complete) { return Runner().KillTweensOf(transform, complete); }

} // namespace Engine
