#pragma once
#include "engine/files/EnumTraits.h"

namespace Orvo::Managers {

// How the catalogue stores its levels: one scene each, or one object template each placed into a
// holder scene.
enum class LevelTypes : int { None = 0, Scene = 1, Prefab = 2 };

} // namespace Orvo::Managers

ENGINE_ENUM(Orvo::Managers::LevelTypes, {"None", 0}, {"Scene", 1}, {"Prefab", 2})
