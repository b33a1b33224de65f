#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/files/TypeRegistry.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {
enum : uint8_t { kMissFixed = 1, kMissUpdate = 2, kMissLate = 4 };
}

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!gameObject_ || !gameObject_->live_ || !gameObject_->activeInHierarchy()) return;
    if (on) {
        if (!awoken_) CallAwake();
        CallEnable();
    } else {
        CallDisable();
    }
}

void Component::CallAwake() {
    awoken_ = true;
    try {
        Awake();
    } catch (const std::exception& e) {
        Runtime::ReportFailure("Awake", this, e);
    }
}

void Component::CallEnable() {
    if (enableCalled_ || destroyed_) return;
    enableCalled_ = true;
    try {
        OnEnable();
    } catch (const std::exception& e) {
        Runtime::ReportFailure("OnEnable", this, e);
    }
    // OnEnable may have switched the component off again.
    if (enableCalled_) Runtime::Current().OnComponentEnabled(this);
}

void Component::CallDisable() {
    if (!enableCalled_) return;
    enableCalled_ = false;
    ++disableEpoch_;
    Runtime::Current().OnComponentDisabled(this);
    try {
        OnDisable();
    } catch (const std::exception& e) {
        Runtime::ReportFailure("OnDisable", this, e);
    }
}

// The base bodies only run for classes that do not override the hook; they take the component
// off that hook's list so the loop never calls it again.
void Component::FixedUpdate() {
    hookMissing_ |= kMissFixed;
    Runtime::Current().Hooks(Runtime::kFixedUpdate).Remove(this);
}
void Component::Update() {
    hookMissing_ |= kMissUpdate;
    Runtime::Current().Hooks(Runtime::kUpdate).Remove(this);
}
void Component::LateUpdate() {
    hookMissing_ |= kMissLate;
    Runtime::Current().Hooks(Runtime::kLateUpdate).Remove(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) {
        Log::Error("Routine could not be started on " + ToString() + ": its object is inactive");
        return {};
    }
    return Runtime::Current().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Runtime::Current().Routines().Stop(handle); }

void Component::StopAllRoutines() {
    if (Runtime::Exists()) Runtime::Current().Routines().StopAll(this);
}

void Component::Invoke(const std::string& method, float delay) {
    auto& rt = Runtime::Current();
    rt.Routines().Invoke(this, method, rt.Clock().time + delay);
}

void Component::CancelInvoke() {
    if (Runtime::Exists()) Runtime::Current().Routines().CancelInvokes(this);
}

bool Component::IsInvoking(const std::string& method) const {
    return Runtime::Current().Routines().IsInvoking(this, method);
}

std::string Component::TypeName() const { return typeInfo_ ? typeInfo_->name : Object::TypeName(); }

std::string Component::ToString() const {
    return (gameObject_ ? gameObject_->Name() : std::string("?")) + " (" + TypeName() + ")";
}

} // namespace Engine
