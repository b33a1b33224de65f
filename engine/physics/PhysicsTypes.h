#pragma once

namespace Engine {

// Registers the physics components and the settings asset with the type registry, so files can
// name them. Safe to call more than once.
void RegisterPhysicsTypes();

} // namespace Engine
