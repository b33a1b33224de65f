#include "engine/scene/GameObject.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "engine/core/HookCall.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace Engine {

GameObject::GameObject(std::string name) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    t->typeInfo_ = TypeRegistry::Of<Transform>();
    // A transform has no per-frame hooks; keep it off the lists from the start.
    t->hookMissing_ = 7;
    components_.push_back(std::move(t));
}

GameObject* GameObject::Create(std::string name) {
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) scene = SceneManager::CreateScene("Untitled");
    return Create(std::move(name), *scene);
}

GameObject* GameObject::Create(std::string name, Scene& scene) {
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject* go = owned.get();
    go->scene_ = &scene;
    scene.AddRoot(std::move(owned));
    go->live_ = true;
    go->RefreshActivation(true);
    return go;
}

GameObject::~GameObject() {
    // Children and components go with their object; their Refs must read empty from here on.
    ownedChildren_.clear();
    for (auto& c : components_)
        c->destroyed_ = true;
    components_.clear();
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.createComponent) return nullptr;
    return Attach(type.createComponent(), &type);
}

Component* GameObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->typeInfo_ = type ? type : TypeRegistry::Find(typeid(*c));
    components_.push_back(std::move(component));
    if (live_ && activeInHierarchy_) {
        c->CallAwake();
        if (c->enabled_ && activeInHierarchy_) c->CallEnable();
    }
    return c;
}

void GameObject::SetLayer(int layer) {
    if (layer_ == layer) return;
    layer_ = layer;
    transform_->NotifyLayerChanged();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* parent = transform_->parent();
    RefreshActivation(parent ? parent->gameObject().activeInHierarchy_ : true);
}

void GameObject::RefreshActivation(bool parentActive) {
    bool nowActive = parentActive && activeSelf_;
    if (!live_) {
        activeInHierarchy_ = nowActive;
        return;
    }
    if (nowActive == activeInHierarchy_) {
        // Nothing changes for this subtree's state, but a newly live subtree still needs waking.
        if (!nowActive) return;
    }
    bool wasActive = activeInHierarchy_;
    activeInHierarchy_ = nowActive;
    if (nowActive) {
        // Index loops: an Awake may add components or children.
        for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
            Component* c = components_[i].get();
            if (c->destroyed_) continue;
            if (!c->awoken_) c->CallAwake();
            if (c->enabled_ && !c->enableCalled_ && activeInHierarchy_) c->CallEnable();
        }
        if (!activeInHierarchy_) return;
        for (size_t i = 0; i < ownedChildren_.size(); ++i)
            ownedChildren_[i]->RefreshActivation(true);
    } else if (wasActive) {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            c->CallDisable();
            c->StopAllRoutines();
        }
        for (size_t i = 0; i < ownedChildren_.size(); ++i)
            ownedChildren_[i]->RefreshActivation(false);
    }
}

namespace {
// The lists a destroy walks. Its hooks may destroy other objects, so each level of nesting has a
// list of its own (a deque, whose lists stay put as it grows); all keep their room, so taking down
// a scene during play allocates no lists.
struct DestroyLists {
    std::deque<std::vector<GameObject*>> subtrees;
    std::vector<GameObject*> stack;
    size_t depth = 0;
};
thread_local DestroyLists destroyLists;

struct NestedSubtree {
    std::vector<GameObject*>& list;
    NestedSubtree() : list(Take()) {}
    ~NestedSubtree() { --destroyLists.depth; }
    NestedSubtree(const NestedSubtree&) = delete;
    NestedSubtree& operator=(const NestedSubtree&) = delete;
    static std::vector<GameObject*>& Take() {
        if (destroyLists.subtrees.size() <= destroyLists.depth) destroyLists.subtrees.emplace_back();
        auto& list = destroyLists.subtrees[destroyLists.depth++];
        list.clear();
        return list;
    }
};
} // namespace

void GameObject::CollectSubtree(std::vector<GameObject*>& dfs, std::vector<GameObject*>& stack) {
    stack.clear();
    stack.push_back(this);
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        dfs.push_back(g);
        for (auto it = g->ownedChildren_.rbegin(); it != g->ownedChildren_.rend(); ++it)
            stack.push_back(it->get());
    }
}

std::vector<GameObject*> GameObject::Subtree() {
    std::vector<GameObject*> dfs, stack;
    CollectSubtree(dfs, stack);
    return dfs;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : ownedChildren_)
        child->SetSceneRecursive(scene);
}

void GameObject::DestroyNow() {
    if (destroying_) return;
    destroying_ = true;
    NestedSubtree nested;
    std::vector<GameObject*>& subtree = nested.list;
    CollectSubtree(subtree, destroyLists.stack);
    // Disable everything first, then OnDestroy, so no hook sees a half-destroyed sibling.
    for (GameObject* g : subtree) {
        for (auto& c : g->components_) {
            c->CallDisable();
            c->StopAllRoutines();
            c->CancelInvoke();
        }
        g->activeInHierarchy_ = false;
    }
    for (GameObject* g : subtree) {
        g->destroying_ = true;
        for (auto& c : g->components_) {
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                CallHook("OnDestroy", c.get(), [&c] { c->OnDestroy(); });
            }
            c->destroyed_ = true;
            c->Invalidate();
        }
        g->Invalidate();
    }
    // Detach from the owner; the unique_ptr taken here frees the subtree.
    std::unique_ptr<GameObject> self;
    if (Transform* parent = transform_->parent()) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), transform_), siblings.end());
        auto& owned = parent->gameObject().ownedChildren_;
        for (auto it = owned.begin(); it != owned.end(); ++it)
            if (it->get() == this) {
                self = std::move(*it);
                owned.erase(it);
                break;
            }
        transform_->parent_ = nullptr;
    } else if (scene_) {
        self = scene_->TakeRoot(this);
    }
}

} // namespace Engine
