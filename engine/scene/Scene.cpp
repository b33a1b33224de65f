#include "engine/scene/Scene.h"

#include <iterator>

#include "engine/scene/GameObject.h"

namespace Engine {

Scene::Scene(std::string name, std::string path, int handle)
    : name_(std::move(name)), path_(std::move(path)), handle_(handle) {}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

void Scene::AddRoot(std::unique_ptr<GameObject> object) { roots_.push_back(std::move(object)); }

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* object) {
    // From the back: an unload takes the last root each time, and a root made and destroyed within
    // a frame is near the end, so the usual removal costs the same however large the scene is.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        if (it->get() == object) {
            auto owned = std::move(*it);
            roots_.erase(std::next(it).base());
            return owned;
        }
    return nullptr;
}

} // namespace Engine
