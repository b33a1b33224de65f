#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace Engine {

class GameObject;
class Transform;
class Scene;
class Prefab;
class Object;
struct FieldRef;

// Builds objects from scene files and templates. Objects are built inert, their references are
// resolved once the whole tree exists, and only then do they go live (Awake, OnEnable).
class SceneBuilder {
public:
    // The game's objects carry a handful of components and its largest file a few hundred; past
    // these a file is a mistake or hostile, and would make every frame crawl (thousands of
    // overlapping triggers) long before it ran out of memory.
    static constexpr size_t kMaxComponentsPerObject = 64;
    // Counted over one scene file or one template copy, the templates inside it included.
    static constexpr size_t kMaxComponentsPerBuild = 4096;

    // Fills `scene` from a scene file; throws FileError naming the file, object and field.
    static void LoadSceneFile(Scene& scene, const std::string& fullPath, const std::string& displayPath);
    static void LoadSceneJson(Scene& scene, const nlohmann::json& data, const std::string& displayPath);

    // Builds a copy of a template: under `parent` (or as a root of `scene` / the active scene),
    // at the given world pose when `pose` is set.
    static GameObject* Instantiate(const Prefab& prefab, Transform* parent, Scene* scene = nullptr);
    static GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                                   Transform* parent);

    // Writes an object tree (or a data asset) back in file form; dumps use it.
    static nlohmann::json DumpObject(const GameObject& object);
    static nlohmann::json DumpFields(Object& object);
};

} // namespace Engine
