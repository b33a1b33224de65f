#pragma once
#include <mutex>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"

namespace Orvo::Utility {

// The base of components reached from anywhere through a static Instance: the first active one in
// the loaded scenes, or a new one on a fresh object when there is none.
//
// The cached instance and the shutting-down flag belong to the running engine, so a run begins as
// a fresh launch does: a run after one whose instance was destroyed (tests and benchmarks boot
// many in one process) does not search the scenes on every lookup.
template <class T> class MonoSingleton : public Engine::Component {
public:
    static T* Instance() {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        RunState& run = State();
        if (!run.instance || run.shuttingDown) {
            run.instance = Engine::Ref<T>(Engine::Objects::FindObjectOfType<T>());
            if (!run.instance) {
                Engine::GameObject* go = Engine::GameObject::Create(Engine::TypeName<T>() + " (Singleton)");
                run.instance = Engine::Ref<T>(go->AddComponent<T>());
                run.shuttingDown = false;
            }
        }
        return run.instance.Get();
    }

    static bool ShuttingDown() {
        Engine::Context* context = Engine::Context::TryCurrent();
        return !context || context->State<RunState>().shuttingDown;
    }

    void OnDestroy() override { MarkShuttingDown(); }
    void OnApplicationQuit() override { MarkShuttingDown(); }

private:
    struct RunState {
        bool shuttingDown = false;
        Engine::Ref<T> instance;
    };
    static RunState& State() { return Engine::Context::Current().State<RunState>(); }
    static void MarkShuttingDown() {
        if (Engine::Context* context = Engine::Context::TryCurrent())
            context->State<RunState>().shuttingDown = true;
    }

    // Re-entrant: creating the instance wakes it, and a component that reaches its own Instance
    // from Awake takes the lock again on the same thread (it then finds itself).
    inline static std::recursive_mutex m_Lock;
};

} // namespace Orvo::Utility
