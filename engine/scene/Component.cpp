/*
 * Turns changes of a component's enabled flag into Awake, OnEnable and OnDisable calls, and keeps
 * the scene loop told which components are enabled. GameObject drives the same CallAwake,
 * CallEnable and CallDisable when an object's activation changes, so the flags they share, not the
 * callers, stop a hook from running twice. Routines and delayed calls are handed to the context's
 * scheduler with the component as their owner.
 */
#include "engine/scene/Component.h"

#include "engine/core/Context.h"
#include "engine/core/HookCall.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoop.h"

namespace Engine {
namespace {
SceneLoop& Loop() { return *Context::Current().Get<SceneLoop>(); }
RoutineScheduler& Routines() { return *Context::Current().Get<RoutineScheduler>(); }
// Routines and invokes end with their component; after the engine has gone there is none left.
RoutineScheduler* RoutinesIfRunning() {
    Context* c = Context::TryCurrent();
    return c ? c->Get<RoutineScheduler>() : nullptr;
}
} // namespace

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On an inactive or not yet live object only the flag is stored; GameObject::RefreshActivation
    // reads it when the object wakes.
    if (!gameObject_ || !gameObject_->live_ || !gameObject_->activeInHierarchy()) return;
    if (on) {
        // Can be reached when an earlier sibling's Awake enables this component before the
        // activation pass gets to it.
        if (!awoken_) CallAwake();
        CallEnable();
    } else {
        CallDisable();
    }
}

void Component::CallAwake() {
    awoken_ = true;
    CallHook("Awake", this, [this] { Awake(); });
}

void Component::CallEnable() {
    if (enableCalled_ || destroyed_) return;
    // Set before the hook, so that an OnEnable which switches the component off gets its matching
    // OnDisable through CallDisable.
    enableCalled_ = true;
    CallHook("OnEnable", this, [this] { OnEnable(); });
    // OnEnable may have switched the component off again.
    if (enableCalled_) Loop().OnComponentEnabled(this);
}

void Component::CallDisable() {
    if (!enableCalled_) return;
    enableCalled_ = false;
    ++disableEpoch_;
    Loop().OnComponentDisabled(this);
    CallHook("OnDisable", this, [this] { OnDisable(); });
}

// The base bodies only run for classes that do not override the hook; they take the component
// off that hook's list so the loop never calls it again.
void Component::FixedUpdate() { Loop().DropHook(this, HookSlot::FixedUpdate); }
void Component::Update() { Loop().DropHook(this, HookSlot::Update); }
void Component::LateUpdate() { Loop().DropHook(this, HookSlot::LateUpdate); }

RoutineHandle Component::StartRoutine(Routine routine) {
    // The component's own enabled flag is not checked: a disabled component on an active object
    // can still start routines.
    if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) {
        Log::Error("Routine could not be started on " + ToString() + ": its object is inactive");
        return {};
    }
    return Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Routines().Stop(handle); }

void Component::StopAllRoutines() {
    if (RoutineScheduler* r = RoutinesIfRunning()) r->StopAll(this);
}

void Component::Invoke(const std::string& method, float delay) {
    // The scheduler gets an absolute game time: a delay of 1.5 at time 12 is passed as 13.5.
    Routines().Invoke(this, method, Context::Current().clock().time + delay);
}

void Component::CancelInvoke() {
    if (RoutineScheduler* r = RoutinesIfRunning()) r->CancelInvokes(this);
}

bool Component::IsInvoking(const std::string& method) const { return Routines().IsInvoking(this, method); }

std::string Component::TypeName() const { return typeInfo_ ? typeInfo_->name : Object::TypeName(); }

std::string Component::ToString() const {
    return (gameObject_ ? gameObject_->name() : std::string("?")) + " (" + TypeName() + ")";
}

} // namespace Engine
