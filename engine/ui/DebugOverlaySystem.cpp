/*
 * Passes the engine's start-of-frame call on to the debug overlay.
 */
#include "engine/ui/DebugOverlaySystem.h"

#include "engine/ui/DebugOverlay.h"

namespace Engine {

void DebugOverlaySystem::BeginFrame() { DebugOverlay::BeginFrame(); }

} // namespace Engine
