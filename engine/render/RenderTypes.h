#pragma once

namespace Engine {

// Registers the camera and renderer components with the type registry, so files can name them.
// Safe to call more than once.
void RegisterRenderTypes();

} // namespace Engine
