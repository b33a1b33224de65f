#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Engine {

class Scene;
struct TypeInfo;

// A node of a scene: name, tag, layer, active flag, one Transform and its components. It owns its
// components and its children; its scene owns it when it is a root.
class GameObject final : public Object {
public:
    // A new root object in the active scene (or the given one).
    explicit GameObject(std::string name = "GameObject");
    static GameObject* Create(std::string name = "GameObject");
    static GameObject* Create(std::string name, Scene& scene);
    ~GameObject() override;

    Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    template <class T> T* AddComponent() { return static_cast<T*>(Attach(std::make_unique<T>(), nullptr)); }
    Component* AddComponent(const TypeInfo& type);

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first from this object: its own components first, then each child in order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : transform_->children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // Fills `out` (emptied first) as the vector-returning form does, keeping its storage.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        CollectInChildren(out, includeInactive);
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Every object below this one, depth-first, this one first.
    std::vector<GameObject*> Subtree();
    // The same into `dfs`, walking with `stack`; both keep their room.
    void CollectSubtree(std::vector<GameObject*>& dfs, std::vector<GameObject*>& stack);
    // Calls visit(GameObject&) on the same objects in the same order, walking the tree where it
    // stands, so nothing is allocated. Children a visit adds are visited too; a visit must not
    // take objects out of the subtree.
    template <class F> void ForEachInSubtree(F&& visit) {
        visit(*this);
        for (size_t i = 0; i < ownedChildren_.size(); ++i)
            ownedChildren_[i]->ForEachInSubtree(visit);
    }

    std::string TypeName() const override { return "GameObject"; }

private:
    friend class Transform;
    friend class SceneManager;
    friend class Scene;
    friend class Objects;
    friend class Component;
    friend class SceneLoop;
    friend class SceneBuilderAccess;

    Component* Attach(std::unique_ptr<Component> component, const TypeInfo* type);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* child : transform_->children())
            child->gameObject().CollectInChildren(out, includeInactive);
    }

    // Brings components up to the object's activation state: Awake and OnEnable when it has become
    // active in the hierarchy, OnDisable when it has stopped being.
    void RefreshActivation(bool parentActive);
    void DestroyNow();
    void SetSceneRecursive(Scene* scene);

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> ownedChildren_;
    Scene* scene_ = nullptr;
    // Its place in its scene's roots while it is one; the scene keeps it.
    size_t rootSlot_ = 0;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    // False while a file or a template is still being built: no hooks run until it goes live.
    bool live_ = false;
    bool destroyQueued_ = false;
    bool destroying_ = false;
};

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }

} // namespace Engine
