#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace Engine {

class GameObject;
class Transform;
class Collider;
class FieldVisitor;

// A piece of behaviour on a scene object. Hooks are plain virtuals; a component whose class does
// not override a per-frame hook is dropped from that hook's list the first time the loop reaches
// it, so after one frame it costs nothing there.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return enableCalled_; }
    uint32_t disableEpoch() const { return disableEpoch_; }
    bool isDestroyed() const { return destroyed_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTransformParentChanged() {}
    virtual void OnApplicationQuit() {}

    // Declares the fields that files set and dumps print; one visitor serves loading, dumping and
    // inspection.
    virtual void VisitFields(FieldVisitor& /*visitor*/) {}

    // Routines run across frames and stop when this component's object is deactivated or
    // destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Calls a method registered for this type by name, `delay` seconds of game time from now.
    void Invoke(const std::string& method, float delay);
    void CancelInvoke();
    bool IsInvoking(const std::string& method) const;

    std::string TypeName() const override;
    // "<object name> (<type>)", as the log prints a component.
    std::string ToString() const override;

    template <class T> T* GetComponent() const;

private:
    friend class GameObject;
    friend class SceneLoop;
    friend class HookList;
    friend class Objects;
    void CallEnable();
    void CallDisable();
    void CallAwake();

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;
    bool destroyed_ = false;
    // Slots in the per-frame hook lists; -1 when not listed.
    int hookSlot_[3] = {-1, -1, -1};
    // Set by the base hook bodies: the class does not override that hook.
    uint8_t hookMissing_ = 0;
    // Counts disables, so a timer bound to "until disabled" can tell a disable happened even if
    // the component was enabled again before the timer looked.
    uint32_t disableEpoch_ = 0;
    const struct TypeInfo* typeInfo_ = nullptr;
};

} // namespace Engine
