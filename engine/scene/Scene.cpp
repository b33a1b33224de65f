/*
 * Owns the scene's root objects in the order they were added. Each root remembers its slot, so it
 * can be taken out without a search, and the hole left behind keeps the other slots valid.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/GameObject.h"

namespace Engine {

Scene::Scene(std::string name, std::string path, int handle)
    : name_(std::move(name)), path_(std::move(path)), handle_(handle) {}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size() - holes_);
    for (auto& r : roots_)
        if (r) out.push_back(r.get());
    return out;
}

void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
    out.clear();
    for (auto& r : roots_)
        if (r) out.push_back(r.get());
}

void Scene::AddRoot(std::unique_ptr<GameObject> object) {
    object->rootSlot_ = roots_.size();
    roots_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* object) {
    const size_t i = object->rootSlot_;
    // The slot is only a hint until checked: an object that is not a root here yields null.
    if (i >= roots_.size() || roots_[i].get() != object) return nullptr;
    auto owned = std::move(roots_[i]);
    if (i + 1 < roots_.size()) {
        ++holes_;
        // With 4 slots, the second hole triggers the squeeze.
        if (holes_ * 2 >= roots_.size()) SqueezeRoots();
        return owned;
    }
    roots_.pop_back();
    // Keeps the last slot filled: taking C from [A, hole, C] leaves [A] and no holes.
    while (!roots_.empty() && !roots_.back()) {
        roots_.pop_back();
        --holes_;
    }
    return owned;
}

void Scene::SqueezeRoots() {
    size_t kept = 0;
    for (auto& r : roots_)
        if (r) {
            // Written before the move, which empties `r`.
            r->rootSlot_ = kept;
            if (&roots_[kept] != &r) roots_[kept] = std::move(r);
            ++kept;
        }
    roots_.resize(kept);
    holes_ = 0;
}

} // namespace Engine
