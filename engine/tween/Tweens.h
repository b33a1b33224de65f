#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/tween/Tween.h"

namespace Engine {

class Transform;

// Makes tweens on the running TweenRunner (throws std::logic_error when there is none). Every
// tween reads its start value when it starts, after its delay, so tweens queued one after another
// pick up where the last one left the object. A tween on a transform ends quietly, without
// callbacks, once the transform is destroyed.
class Tweens {
public:
    static Tween Move(Transform& transform, const glm::vec3& worldTarget, float duration);
    static Tween LocalMove(Transform& transform, const glm::vec3& localTarget, float duration);
    // World rotation; Euler angles in degrees. The rotation takes the short way round, so a turn
    // of more than half a circle needs to be split.
    static Tween Rotate(Transform& transform, const glm::vec3& worldEulerDegrees, float duration);
    static Tween Rotate(Transform& transform, const glm::quat& worldRotation, float duration);
    static Tween LocalRotate(Transform& transform, const glm::vec3& localEulerDegrees, float duration);
    static Tween LocalRotate(Transform& transform, const glm::quat& localRotation, float duration);
    // Local scale.
    static Tween Scale(Transform& transform, const glm::vec3& target, float duration);
    // Moves to the world target while the height makes `numJumps` arcs `jumpPower` above the
    // straight path.
    static Tween Jump(Transform& transform, const glm::vec3& worldTarget, float jumpPower, int numJumps,
                      float duration);
    // Swings the local scale by up to `punch` around its start and settles back exactly on it;
    // `vibrato` is how many swings, `elasticity` (0..1) how far they go back past the start.
    static Tween PunchScale(Transform& transform, const glm::vec3& punch, float duration, int vibrato = 10,
                            float elasticity = 1.f);

    static Tween To(InlineFunction<float()> getter, InlineFunction<void(float)> setter, float endValue,
                    float duration);
    static Tween To(InlineFunction<glm::vec3()> getter, InlineFunction<void(const glm::vec3&)> setter,
                    const glm::vec3& endValue, float duration);

    // Kills every tween on the transform; returns how many there were.
    static int Kill(Transform& transform, bool complete = false);
};

} // namespace Engine
