/*
 * Runs the state machine of an AnimatorController and writes the current clip's curves onto scene
 * objects. Awake or SetController calls Initialise, which copies parameter defaults into values_
 * and enters the first state; Enter has Bind resolve the clip's paths and properties into
 * bindings_. Update then advances time_, lets TryTransitions change state and has Evaluate write
 * the pose. values_ runs parallel to the controller's parameters and bindings_ points into the
 * clip's curves, so neither source list may be altered while a state plays.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine {
namespace {
// Built on first call, so registration also works from another file's static initialiser. Map
// nodes stay put when entries are added, which lets a Binding keep a pointer to its setter.
std::map<std::string, Animator::FloatPropertySetter, std::less<>>& FloatProperties() {
    static std::map<std::string, Animator::FloatPropertySetter, std::less<>> properties;
    return properties;
}

// currentStateName returns a reference, so the no-state case needs a string that outlives the
// call.
const std::string kNoState;
} // namespace

void Animator::RegisterFloatProperty(const std::string& name, FloatPropertySetter setter) {
    FloatProperties()[name] = std::move(setter);
}

void Animator::VisitFields(FieldVisitor& v) { v.Field("controller", controller); }

void Animator::Awake() { Initialise(); }

void Animator::SetController(AnimatorController* newController) {
    controller = Ref<AnimatorController>(newController);
    Initialise();
}

void Animator::Initialise() {
    values_.clear();
    objects_.clear();
    bindings_.clear();
    state_ = -1;
    time_ = 0;
    if (!controller) return;
    for (auto& p : controller->parameters)
        values_.push_back(p.type == AnimatorParameterType::Float ? p.defaultFloat : 0.f);
    // With an unknown defaultState FindState gives -1, state_ stays -1 and Update does nothing
    // until a Play succeeds.
    int first = controller->defaultState.empty() ? 0 : controller->FindState(controller->defaultState);
    if (first >= 0 && first < static_cast<int>(controller->states.size())) Enter(first);
}

// Name and type must both match, so SetFloat on a trigger warns and changes nothing. The result
// indexes values_ directly.
int Animator::ParameterIndex(std::string_view name, AnimatorParameterType type, const char* caller) const {
    if (controller)
        for (size_t i = 0; i < controller->parameters.size(); ++i) {
            const auto& p = controller->parameters[i];
            if (p.name == name && p.type == type) return static_cast<int>(i);
        }
    Log::Warning(std::string(caller) + " on " + ToString() + ": no " +
                 (type == AnimatorParameterType::Trigger ? "trigger" : "float") + " parameter '" +
                 std::string(name) + "'");
    return -1;
}

void Animator::SetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0) values_[i] = 1;
}

void Animator::ResetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0) values_[i] = 0;
}

bool Animator::GetTrigger(std::string_view name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Trigger, "GetTrigger");
    return i >= 0 && values_[i] != 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Float, "SetFloat"); i >= 0) values_[i] = value;
}

float Animator::GetFloat(std::string_view name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? values_[i] : 0.f;
}

void Animator::Play(std::string_view stateName) {
    int state = controller ? controller->FindState(stateName) : -1;
    if (state < 0) {
        Log::Warning("Play on " + ToString() + ": no state '" + std::string(stateName) + "'");
        return;
    }
    Enter(state);
}

const std::string& Animator::currentStateName() const {
    return controller && state_ >= 0 ? controller->states[state_].name : kNoState;
}

float Animator::normalizedTime() const {
    if (!controller || state_ < 0) return 0.f;
    const AnimationClip* clip = controller->states[state_].clip.Get();
    // A state without a clip (or with an empty one) has played all of it at once.
    if (!clip || clip->length <= 0) return 1.f;
    return time_ / clip->length;
}

// Parameters are left alone, so a trigger set earlier survives the change of state. No pose is
// written here; that waits for the next Evaluate.
void Animator::Enter(int state) {
    state_ = state;
    time_ = 0;
    objects_.clear();
    bindings_.clear();
    // Room for the largest state's bindings, made on the first entry (as the object comes in), so
    // that entering any state later, during play, allocates nothing.
    size_t most = 0;
    for (const auto& s : controller->states)
        if (const AnimationClip* clip = s.clip.Get()) most = std::max(most, clip->curves.size());
    objects_.reserve(most);
    bindings_.reserve(most);
    if (const AnimationClip* clip = controller->states[state].clip.Get()) Bind(*clip);
}

// Turns the clip's curves into bindings, so that Evaluate needs no path or name lookups. A curve
// whose object or property can't be found is skipped with a warning and the rest still play.
// Curves on one object share a single AnimatedObject entry.
void Animator::Bind(const AnimationClip& clip) {
    static const std::map<std::string, Channel, std::less<>> kTransformChannels = {
        {"localPosition.x", Channel::PositionX}, {"localPosition.y", Channel::PositionY},
        {"localPosition.z", Channel::PositionZ}, {"localEulerAngles.x", Channel::EulerX},
        {"localEulerAngles.y", Channel::EulerY}, {"localEulerAngles.z", Channel::EulerZ},
        {"localScale.x", Channel::ScaleX},       {"localScale.y", Channel::ScaleY},
        {"localScale.z", Channel::ScaleZ},
    };
    for (const ClipCurve& c : clip.curves) {
        GameObject* target = &gameObject();
        if (!c.path.empty()) {
            Transform* found = transform().Find(c.path);
            if (!found) {
                Log::Warning(ToString() + ": clip '" + clip.name() + "' animates '" + c.path +
                             "', which is not there");
                continue;
            }
            target = &found->gameObject();
        }
        Binding b{0, Channel::Float, &c.curve, nullptr};
        if (auto it = kTransformChannels.find(c.property); it != kTransformChannels.end()) {
            b.channel = it->second;
        } else if (auto p = FloatProperties().find(c.property); p != FloatProperties().end()) {
            b.setter = &p->second;
        } else {
            Log::Warning(ToString() + ": clip '" + clip.name() + "' animates unknown property '" +
                         c.property + "'");
            continue;
        }
        int index = -1;
        for (size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i].object.Get() == target) index = static_cast<int>(i);
        if (index < 0) {
            index = static_cast<int>(objects_.size());
            // The Euler angles are read from the rotation once per entry into a state. After that
            // Evaluate changes only the animated axes of this copy, so the other axes are held at
            // the value they had here.
            objects_.push_back({Ref<GameObject>(target), QuatToEuler(target->transform().localRotation())});
        }
        b.object = index;
        AnimatedObject& o = objects_[index];
        switch (b.channel) {
        case Channel::PositionX:
        case Channel::PositionY:
        case Channel::PositionZ: o.position = true; break;
        case Channel::EulerX:
        case Channel::EulerY:
        case Channel::EulerZ: o.rotation = true; break;
        case Channel::ScaleX:
        case Channel::ScaleY:
        case Channel::ScaleZ: o.scale = true; break;
        case Channel::Float: break;
        }
        bindings_.push_back(b);
    }
}

void Animator::Update() {
    if (!controller || state_ < 0) return;
    const AnimatorState& state = controller->states[state_];
    float speed = state.speed;
    // FindParameter returns a pointer into the parameters vector, so subtracting data() gives the
    // matching index in values_.
    if (!state.speedParameter.empty())
        if (auto* p = controller->FindParameter(state.speedParameter))
            speed *= values_[static_cast<size_t>(p - controller->parameters.data())];
    time_ += Time::deltaTime() * speed;
    // Overrides the clock advanced above: a parameter of 0.25 with a 2 second clip puts time_ at
    // 0.5, whatever the speed.
    if (!state.timeParameter.empty() && state.clip)
        if (auto* p = controller->FindParameter(state.timeParameter))
            time_ = std::clamp(values_[static_cast<size_t>(p - controller->parameters.data())], 0.f, 1.f) *
                    state.clip->length;
    // Runs before Evaluate, so a state entered here shows its pose at time 0 in the same frame.
    TryTransitions();
    Evaluate();
}

// Stops at the first transition that fires, so at most one happens per frame and list order
// decides between rivals in the same pass.
bool Animator::TryTransitions() {
    auto fire = [&](const AnimatorTransition& t) {
        if (t.trigger.empty()) {
            // With a 2 second clip and exitTime 1 this fires once time_ reaches 2. A state without
            // a clip reports 1, so it can leave on its first Update.
            if (normalizedTime() < t.exitTime) return false;
        } else {
            // Neither p nor the target index is tested here: the controller must already satisfy
            // the checks in AnimatorController::OnLoaded.
            const AnimatorParameter* p = controller->FindParameter(t.trigger);
            size_t i = static_cast<size_t>(p - controller->parameters.data());
            if (values_[i] == 0) return false;
            // Clearing the trigger uses it up, so one SetTrigger causes at most one transition.
            values_[i] = 0;
        }
        Enter(controller->FindState(t.to));
        return true;
    };
    // Transitions from any state come first, so an interruption (a hit, a reset) wins over the
    // state's own way out.
    for (const auto& t : controller->transitions)
        if (t.fromAnyState && fire(t)) return true;
    const std::string& current = controller->states[state_].name;
    for (const auto& t : controller->transitions)
        if (!t.fromAnyState && t.from == current && fire(t)) return true;
    return false;
}

void Animator::Evaluate() {
    const AnimationClip* clip = controller->states[state_].clip.Get();
    if (!clip) return;
    float t = time_;
    // At time_ 5 a looping 2 second clip is sampled at 1 and a non-looping one holds at 2. time_
    // itself is not wrapped, because normalizedTime and exit times count past one length.
    if (clip->length > 0)
        t = controller->states[state_].loop ? std::fmod(time_, clip->length) : std::min(time_, clip->length);

    // Each object's pose is gathered first and written once, so an object with three animated
    // axes is not marked dirty three times.
    struct Pose {
        glm::vec3 position, scale;
    };
    for (size_t i = 0; i < objects_.size(); ++i) {
        AnimatedObject& o = objects_[i];
        GameObject* go = o.object.Get();
        if (!go) continue;
        Transform& tr = go->transform();
        // Starting from the current position and scale keeps the axes no curve drives, since the
        // setters below take whole vectors.
        Pose pose{tr.localPosition(), tr.localScale()};
        for (const Binding& b : bindings_) {
            if (b.object != static_cast<int>(i)) continue;
            float value = b.curve->Evaluate(t);
            // Channels come in x, y, z groups of three, so the remainder is the axis: EulerY is 4,
            // and 4 % 3 = 1. Reordering the enum would break this.
            int axis = static_cast<int>(b.channel) % 3;
            switch (b.channel) {
            case Channel::PositionX:
            case Channel::PositionY:
            case Channel::PositionZ: pose.position[axis] = value; break;
            case Channel::EulerX:
            case Channel::EulerY:
            case Channel::EulerZ: o.euler[axis] = value; break;
            case Channel::ScaleX:
            case Channel::ScaleY:
            case Channel::ScaleZ: pose.scale[axis] = value; break;
            case Channel::Float: (*b.setter)(*go, value); break;
            }
        }
        if (o.position) tr.SetLocalPosition(pose.position);
        if (o.rotation) tr.SetLocalEulerAngles(o.euler);
        if (o.scale) tr.SetLocalScale(pose.scale);
    }
}

} // namespace Engine
