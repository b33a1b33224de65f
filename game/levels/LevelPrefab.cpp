/*
 * Writes the object's name to the log when OnSceneLoadComplete is called.
 */
#include "game/levels/LevelPrefab.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace Orvo::Managers::Scene {

void LevelPrefab::OnSceneLoadComplete() { Engine::Log::Info("Initalized Level: " + gameObject().name()); }

} // namespace Orvo::Managers::Scene
