#pragma once
#include <mutex>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"

namespace Orvo::Utility {

// The base of components reached from anywhere through a static Instance: the first active one in
// the loaded scenes, or a new one on a fresh object when there is none.
template <class T> class MonoSingleton : public Engine::Component {
public:
    static T* Instance() {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (!m_Instance || m_ShuttingDown) {
            m_Instance = Engine::Ref<T>(Engine::Objects::FindObjectOfType<T>());
            if (!m_Instance) {
                Engine::GameObject* go = Engine::GameObject::Create(Engine::TypeName<T>() + " (Singleton)");
                m_Instance = Engine::Ref<T>(go->AddComponent<T>());
                m_ShuttingDown = false;
            }
        }
        return m_Instance.Get();
    }

    static bool ShuttingDown() { return m_ShuttingDown; }

    void OnDestroy() override { m_ShuttingDown = true; }
    void OnApplicationQuit() override { m_ShuttingDown = true; }

private:
    inline static bool m_ShuttingDown = false;
    // Re-entrant: creating the instance wakes it, and a component that reaches its own Instance
    // from Awake takes the lock again on the same thread (it then finds itself).
    inline static std::recursive_mutex m_Lock;
    inline static Engine::Ref<T> m_Instance;
};

} // namespace Orvo::Utility
