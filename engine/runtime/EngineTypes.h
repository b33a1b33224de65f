#pragma once

namespace Engine {

// Registers the engine's own component and asset types with the type registry, so files can name
// them. Safe to call more than once.
void RegisterEngineTypes();

class Runtime;

// Teaches a runtime's asset database to load the engine's own file kinds (textures, sprites,
// meshes, fonts, sound clips). The program and the tests call it where they compose the engine.
void RegisterEngineLoaders(Runtime& runtime);

} // namespace Engine
