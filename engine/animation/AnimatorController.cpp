/*
 * Holds the data of an animation state machine and checks that its parts fit together. VisitFields
 * maps the members to named fields; once they are read, OnLoaded verifies that the names which
 * states and transitions use to refer to states and parameters resolve. Animator depends on this,
 * since it uses what FindState and FindParameter return for a transition without testing it.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/core/FileError.h"
#include "engine/files/FieldVisitor.h"

namespace Engine {

void AnimatorParameter::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("type", type);
    v.Field("defaultFloat", defaultFloat);
}

void AnimatorState::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("clip", clip);
    v.Field("loop", loop);
    v.Field("speed", speed);
    v.Field("speedParameter", speedParameter);
    v.Field("timeParameter", timeParameter);
}

void AnimatorTransition::VisitFields(FieldVisitor& v) {
    v.Field("from", from);
    v.Field("fromAnyState", fromAnyState);
    v.Field("to", to);
    v.Field("trigger", trigger);
    v.Field("exitTime", exitTime);
}

void AnimatorController::VisitFields(FieldVisitor& v) {
    v.Field("parameters", parameters);
    v.Field("states", states);
    v.Field("transitions", transitions);
    v.Field("defaultState", defaultState);
}

// A linear scan: when names repeat, the first state wins and later ones can't be reached by name.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer refers into parameters, so resizing that vector invalidates it. Animator subtracts
// parameters.data() from it to get an index.
const AnimatorParameter* AnimatorController::FindParameter(std::string_view name) const {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

void AnimatorController::OnLoaded() {
    // The asset's path is not known yet while it loads; its name (the file name) is.
    auto fail = [&](const std::string& field, const std::string& problem) {
        // Throwing here means that only the first problem is reported, and that code after a call
        // to fail can assume the check passed.
        throw FileError(name() + ".asset.json", "", field, problem);
    };
    if (states.empty()) fail("states", "a controller needs at least one state");
    if (!defaultState.empty() && FindState(defaultState) < 0)
        fail("defaultState", "'" + defaultState + "' is not a state");
    for (size_t i = 0; i < states.size(); ++i) {
        const std::pair<const char*, const std::string*> named[] = {
            {"speedParameter", &states[i].speedParameter}, {"timeParameter", &states[i].timeParameter}};
        for (const auto& [field, parameter] : named) {
            if (parameter->empty()) continue;
            auto* p = FindParameter(*parameter);
            // The field path names the exact entry, for example states[2].speedParameter.
            if (!p || p->type != AnimatorParameterType::Float)
                fail("states[" + std::to_string(i) + "]." + field,
                     "'" + *parameter + "' is not a float parameter");
        }
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        std::string at = "transitions[" + std::to_string(i) + "]";
        if (FindState(t.to) < 0) fail(at + ".to", "'" + t.to + "' is not a state");
        // The from name is ignored for these transitions. A trigger is required because an exit
        // time alone would also fire in the target state and keep restarting it.
        if (t.fromAnyState) {
            if (t.trigger.empty()) fail(at + ".trigger", "a transition from any state needs a trigger");
        } else if (FindState(t.from) < 0) {
            fail(at + ".from", "'" + t.from + "' is not a state");
        }
        if (!t.trigger.empty()) {
            auto* p = FindParameter(t.trigger);
            if (!p || p->type != AnimatorParameterType::Trigger)
                fail(at + ".trigger", "'" + t.trigger + "' is not a trigger parameter");
        }
    }
}

} // namespace Engine
