/*
 * Destroys objects and components, either queued through the scene loop or at once, and finds
 * objects by walking the loaded scenes. Instantiation is passed on to the current scene source.
 * Null or no longer alive arguments to the destroy calls are ignored.
 */
#include "engine/scene/Objects.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/core/HookCall.h"
#include "engine/scene/SceneLoop.h"
#include "engine/scene/SceneSource.h"

namespace Engine {

void Objects::Destroy(GameObject* object) {
    if (object && object->IsAlive()) Context::Current().Get<SceneLoop>()->QueueDestroy(object);
}

void Objects::Destroy(Component* component) {
    if (!component || !component->IsAlive()) return;
    // An object holds a plain pointer to its transform for its whole life, so destroying the
    // transform means destroying the object.
    if (auto* t = dynamic_cast<Transform*>(component)) {
        Destroy(&t->gameObject());
        return;
    }
    Context::Current().Get<SceneLoop>()->QueueDestroy(component);
}

void Objects::DestroyImmediate(GameObject* object) {
    if (object && object->IsAlive()) object->DestroyNow();
}

void Objects::DestroyImmediate(Component* component) {
    if (!component || !component->IsAlive() || component->destroyed_) return;
    if (auto* t = dynamic_cast<Transform*>(component)) {
        DestroyImmediate(&t->gameObject());
        return;
    }
    // Same order as GameObject::DestroyNow: OnDisable runs and the timers stop before OnDestroy is
    // called.
    component->CallDisable();
    component->StopAllRoutines();
    component->CancelInvoke();
    // Set before the hook, so a second DestroyImmediate from inside OnDestroy returns early and
    // CallEnable refuses the component.
    component->destroyed_ = true;
    if (component->awoken_) {
        CallHook("OnDestroy", component, [component] { component->OnDestroy(); });
    }
    component->Invalidate();
    auto& list = component->gameObject_->components_;
    // Erasing the owning pointer frees the component; `component` dangles from here on.
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == component; }),
               list.end());
}

GameObject* Objects::Instantiate(const Prefab& prefab, Transform* parent) {
    return SceneSource::Current().Instantiate(prefab, parent, nullptr);
}

GameObject* Objects::Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                                 Transform* parent) {
    return SceneSource::Current().Instantiate(prefab, position, rotation, parent);
}

GameObject* Objects::Find(const std::string& name) {
    GameObject* found = nullptr;
    // False skips an inactive object together with everything below it.
    ForEachObject(false, [&](GameObject& go) {
        if (go.name() != name) return false;
        found = &go;
        return true;
    });
    return found;
}

GameObject* Objects::FindWithTag(const std::string& tag) {
    GameObject* found = nullptr;
    ForEachObject(false, [&](GameObject& go) {
        if (!go.CompareTag(tag)) return false;
        found = &go;
        return true;
    });
    return found;
}

} // namespace Engine
