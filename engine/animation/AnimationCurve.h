#pragma once
#include <vector>

namespace Engine {

class FieldVisitor;

// One key of a curve: the value at a time, and the slopes (value per second) leaving it towards
// the previous key and towards the next.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    void VisitFields(FieldVisitor& v);
};

// A value over time through keyframes, cubic Hermite between neighbouring keys and held at the
// first and last values outside them. Keys are kept in time order.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // A straight line between two keys (the tangents are the line's slope).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

    float Evaluate(float time) const;
    void AddKey(const Keyframe& key);
    const std::vector<Keyframe>& keys() const { return keys_; }
    // The time of the last key; 0 for an empty curve.
    float endTime() const;
    // Puts keys read from a file in time order.
    void SortKeys();

    void VisitFields(FieldVisitor& v);

private:
    std::vector<Keyframe> keys_;
};

} // namespace Engine
