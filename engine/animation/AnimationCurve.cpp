/*
 * Keeps keyframes sorted by time and interpolates between the two that surround a given moment.
 * The constructor sorts, AddKey inserts in place, and Evaluate's binary search relies on that
 * order. VisitFields does not sort, so after keys are read through it SortKeys has to run before
 * Evaluate.
 */
#include "engine/animation/AnimationCurve.h"

#include <algorithm>

#include "engine/files/FieldVisitor.h"

namespace Engine {

void Keyframe::VisitFields(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("value", value);
    v.Field("inTangent", inTangent);
    v.Field("outTangent", outTangent);
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { SortKeys(); }

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    float dt = timeEnd - timeStart;
    // Two keys at the same time would divide by zero; slope 0 makes them a plain step instead.
    float slope = dt != 0 ? (valueEnd - valueStart) / dt : 0.f;
    return AnimationCurve({{timeStart, valueStart, slope, slope}, {timeEnd, valueEnd, slope, slope}});
}

void AnimationCurve::SortKeys() {
    // Stable, so keys that share a time (a step) keep the order they were written in.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void AnimationCurve::AddKey(const Keyframe& key) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(at, key);
}

float AnimationCurve::endTime() const { return keys_.empty() ? 0.f : keys_.back().time; }

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The early returns leave a time inside the keys, so next has a key before it. It passes all
    // keys that share a time, which keeps span above zero. For keys (0, 0) and (2, 4) with slope
    // 2, time 0.5 gives s = 0.25 and the result 1.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.time - a.time;
    float s = (time - a.time) / span;
    float s2 = s * s;
    float s3 = s2 * s;
    // Hermite basis; the tangents are per second, so they scale by the span to become per unit s.
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

void AnimationCurve::VisitFields(FieldVisitor& v) { v.Field("keys", keys_); }

} // namespace Engine
