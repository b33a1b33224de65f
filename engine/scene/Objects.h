#pragma once
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace Engine {

class Prefab;

// Creating, finding and destroying objects across the loaded scenes.
class Objects {
public:
    // Takes effect at the end of the frame; the object keeps working until then.
    static void Destroy(GameObject* object);
    static void Destroy(Component* component);
    // Takes effect at once: OnDisable and OnDestroy run before this returns.
    static void DestroyImmediate(GameObject* object);
    static void DestroyImmediate(Component* component);

    static GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    static GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                                   Transform* parent = nullptr);

    // The first active object with that name in the loaded scenes.
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);

    // The first active, enabled component of type T in the loaded scenes, in scene order then
    // depth-first.
    template <class T> static T* FindObjectOfType() {
        T* found = nullptr;
        ForEachObject(false, [&](GameObject& go) {
            for (auto& c : go.components())
                if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) {
                    found = t;
                    return true;
                }
            return false;
        });
        return found;
    }
    // Every component of type T in the loaded scenes; inactive ones too when asked.
    template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        ForEachObject(includeInactive, [&](GameObject& go) {
            for (auto& c : go.components())
                if (auto* t = dynamic_cast<T*>(c.get()); t && (includeInactive || t->enabled()))
                    out.push_back(t);
            return false;
        });
        return out;
    }

    // Walks every object of every loaded scene depth-first; the visitor returns true to stop.
    // Allocates nothing, so teardown can walk the objects when memory has run out.
    template <class F> static void ForEachObject(bool includeInactive, F&& visit) {
        for (int i = 0; i < SceneManager::sceneCount(); ++i) {
            Scene* scene = SceneManager::GetSceneAt(i);
            for (size_t r = 0; r < scene->rootSlots(); ++r)
                if (GameObject* root = scene->rootSlot(r); root && Walk(*root, includeInactive, visit))
                    return;
        }
    }

private:
    template <class F> static bool Walk(GameObject& go, bool includeInactive, F& visit) {
        if (!includeInactive && !go.activeInHierarchy()) return false;
        if (visit(go)) return true;
        for (Transform* child : go.transform().children())
            if (Walk(child->gameObject(), includeInactive, visit)) return true;
        return false;
    }
};

} // namespace Engine
