#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace Engine {

// Plays an AnimatorController on its object: one state at a time, its clip driving the local
// pose of the object and its children (and any registered float properties), moving to other
// states through trigger and exit-time transitions. It advances with game time in Update.
// Changes of state are immediate; there is no blending between clips.
class Animator final : public Component {
public:
    using FloatPropertySetter = std::function<void(GameObject&, float)>;

    // Lets a clip animate a float a component owns ("CanvasGroup.alpha") without the animator
    // knowing the component: the setter receives the animated object and the value.
    static void RegisterFloatProperty(const std::string& name, FloatPropertySetter setter);

    Ref<AnimatorController> controller;

    // Takes a controller and starts over from its default state with default parameters.
    void SetController(AnimatorController* newController);

    // A trigger stays set until a transition uses it or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    // Enters the state from its start, even when it is the current one.
    void Play(std::string_view stateName);
    // Empty while there is no controller.
    const std::string& currentStateName() const;
    bool IsInState(std::string_view stateName) const { return currentStateName() == stateName; }
    // Seconds of (speed-scaled) play in the current state.
    float stateTime() const { return time_; }
    // Play time in clip lengths; it keeps counting past 1 in a looping state.
    float normalizedTime() const;

    void Awake() override;
    void Update() override;
    void VisitFields(FieldVisitor& v) override;

private:
    enum class Channel : uint8_t {
        PositionX,
        PositionY,
        PositionZ,
        EulerX,
        EulerY,
        EulerZ,
        ScaleX,
        ScaleY,
        ScaleZ,
        Float
    };

    // An object the current clip animates, with the Euler angles the animator keeps for it:
    // reading them back from the rotation would flip to an equivalent triple past 90 degrees and
    // wreck the axes the clip does not animate.
    struct AnimatedObject {
        Ref<GameObject> object;
        glm::vec3 euler{0};
        bool position = false, rotation = false, scale = false;
    };
    struct Binding {
        int object;
        Channel channel;
        const AnimationCurve* curve;
        const FloatPropertySetter* setter;
    };

    void Initialise();
    void Enter(int state);
    void Bind(const AnimationClip& clip);
    bool TryTransitions();
    void Evaluate();
    int ParameterIndex(std::string_view name, AnimatorParameterType type, const char* caller) const;

    std::vector<float> values_;
    int state_ = -1;
    float time_ = 0;
    std::vector<AnimatedObject> objects_;
    std::vector<Binding> bindings_;
};

} // namespace Engine
