#pragma once
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Ref.h"
#include "engine/files/Asset.h"
#include "engine/files/EnumTraits.h"

namespace Engine {

enum class AnimatorParameterType { Trigger, Float };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultFloat = 0;

    void VisitFields(FieldVisitor& v);
};

struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;
    bool loop = true;
    float speed = 1;
    // A float parameter that multiplies the speed; empty for none.
    std::string speedParameter;
    // A float parameter that sets where in its clip the state stands (0 its start, 1 its end)
    // instead of the clock, so a bar or a gauge follows a value; empty for none.
    std::string timeParameter;

    void VisitFields(FieldVisitor& v);
};

// A change of state. With a trigger it fires when the trigger is set (and uses it up); without
// one it fires once the state has played `exitTime` of its clip (1 = to the end), which is how a
// one-shot state hands back to the idle one. From any state it needs a trigger.
struct AnimatorTransition {
    std::string from;
    bool fromAnyState = false;
    std::string to;
    std::string trigger;
    float exitTime = 1;

    void VisitFields(FieldVisitor& v);
};

// The parameters, states and transitions an Animator plays ("*.asset.json" of type
// "AnimatorController").
class AnimatorController final : public DataAsset {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    // The state an animator enters first; the first state when empty.
    std::string defaultState;

    // Index of the state with that name, or -1.
    int FindState(std::string_view name) const;
    const AnimatorParameter* FindParameter(std::string_view name) const;

    void VisitFields(FieldVisitor& v) override;
    // Rejects transitions between states that do not exist and triggers that are not declared,
    // which would otherwise fail silently in play.
    void OnLoaded() override;
    std::string TypeName() const override { return "AnimatorController"; }
};

} // namespace Engine

ENGINE_ENUM(Engine::AnimatorParameterType, {"Trigger", 0}, {"Float", 1})
