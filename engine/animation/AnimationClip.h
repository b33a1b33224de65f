#pragma once
#include <string>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/files/Asset.h"

namespace Engine {

// One animated value of a clip: which object (a child path below the animator's object, "" for
// the object itself) and which property ("localPosition.x", "localEulerAngles.z", "localScale.y"
// or a float property registered with the Animator, such as "CanvasGroup.alpha").
struct ClipCurve {
    std::string path;
    std::string property;
    AnimationCurve curve;

    void VisitFields(FieldVisitor& v);
};

// Keyframed values over time ("*.asset.json" of type "AnimationClip"). Whether it loops and how
// fast it plays belong to the animator state that uses it.
class AnimationClip final : public DataAsset {
public:
    std::vector<ClipCurve> curves;
    // Seconds; when the file leaves it out, the time of the last key of any curve.
    float length = 0;

    void VisitFields(FieldVisitor& v) override;
    void OnLoaded() override;
    std::string TypeName() const override { return "AnimationClip"; }
};

} // namespace Engine
