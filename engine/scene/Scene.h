#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class GameObject;

// A loaded scene: its name, its path in the build list and its root objects.
class Scene {
public:
    Scene(std::string name, std::string path, int handle);
    ~Scene();

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    int rootCount() const { return static_cast<int>(roots_.size() - holes_); }
    std::vector<GameObject*> GetRootGameObjects() const;
    // The same into `out` (emptied first), for callers that keep its storage from frame to frame.
    void GetRootGameObjects(std::vector<GameObject*>& out) const;
    // The roots by their places, null where one has left: a walk by index allocates nothing and
    // holds no iterator a new root could leave dangling.
    size_t rootSlots() const { return roots_.size(); }
    GameObject* rootSlot(size_t i) const { return roots_[i].get(); }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend class SceneBuilderAccess;

    void AddRoot(std::unique_ptr<GameObject> object);
    // Constant time: the root leaves a hole in its place, and the holes are squeezed out once they
    // are as many as the roots, so the order of the rest is kept.
    std::unique_ptr<GameObject> TakeRoot(GameObject* object);
    void SqueezeRoots();

    std::string name_;
    std::string path_;
    int handle_;
    bool loaded_ = false;
    // In the order they were added; null where a root has left. The last one is never null.
    std::vector<std::unique_ptr<GameObject>> roots_;
    size_t holes_ = 0;
};

} // namespace Engine
