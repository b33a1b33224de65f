#pragma once
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class GameObject;
class Prefab;
class Scene;
class Transform;

// Where scenes and template copies come from. The scene layer keeps the loaded scenes and their
// objects but does not read files: the files layer above it builds them, and the runtime hands
// that builder to the scene layer through this interface.
class SceneSource {
public:
    virtual ~SceneSource() = default;

    // Fills `scene` from a scene file; throws FileError naming the file, object and field.
    virtual void LoadSceneFile(Scene& scene, const std::string& fullPath, const std::string& displayPath) = 0;
    // A copy of a template under `parent` (or as a root of `scene` / the active scene).
    virtual GameObject* Instantiate(const Prefab& prefab, Transform* parent, Scene* scene) = 0;
    // The same, at a world pose.
    virtual GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position,
                                    const glm::quat& rotation, Transform* parent) = 0;

    // The running engine's source; throws std::logic_error when it has none.
    static SceneSource& Current();
};

} // namespace Engine
