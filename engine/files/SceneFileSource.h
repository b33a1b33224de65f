#pragma once
#include "engine/scene/SceneSource.h"

namespace Engine {

// Scenes and template copies built from the JSON files under the asset folders.
class SceneFileSource : public SceneSource {
public:
    void LoadSceneFile(Scene& scene, const std::string& fullPath, const std::string& displayPath) override;
    GameObject* Instantiate(const Prefab& prefab, Transform* parent, Scene* scene) override;
    GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent) override;
};

} // namespace Engine
