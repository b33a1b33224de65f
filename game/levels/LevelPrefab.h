#pragma once
#include "game/core/OrvoMonoBehaviour.h"

namespace Orvo::Managers::Scene {

// Marks the root of a level template.
class LevelPrefab : public Orvo::Managers::Game::OrvoMonoBehaviour {
public:
    void OnSceneLoadComplete() override;
    void Dispose() {}
};

} // namespace Orvo::Managers::Scene
