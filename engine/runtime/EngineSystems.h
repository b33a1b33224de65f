#pragma once

namespace Engine {

class Runtime;

// Adds the engine's layers to a runtime in their frame-loop order. The program and the game's
// behaviour tests use the full set; engine unit tests add only the systems they exercise.
void AddDefaultSystems(Runtime& runtime);

} // namespace Engine
