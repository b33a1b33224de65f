#pragma once

namespace Engine {

// Registers the engine's own component and asset types with the type registry, so files can name
// them. Safe to call more than once.
void RegisterEngineTypes();

} // namespace Engine
