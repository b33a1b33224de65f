/*
 * Passes scene loading and both forms of prefab instantiation straight to SceneBuilder's static
 * functions, so callers holding a SceneSource reach the builder through virtual calls; it keeps no
 * state and returns the builder's objects unchanged.
 */
#include "engine/files/SceneFileSource.h"

#include "engine/files/SceneBuilder.h"

namespace Engine {

void SceneFileSource::LoadSceneFile(Scene& scene, const std::string& fullPath,
                                    const std::string& displayPath) {
    SceneBuilder::LoadSceneFile(scene, fullPath, displayPath);
}

GameObject* SceneFileSource::Instantiate(const Prefab& prefab, Transform* parent, Scene* scene) {
    return SceneBuilder::Instantiate(prefab, parent, scene);
}

GameObject* SceneFileSource::Instantiate(const Prefab& prefab, const glm::vec3& position,
                                         const glm::quat& rotation, Transform* parent) {
    return SceneBuilder::Instantiate(prefab, position, rotation, parent);
}

} // namespace Engine
