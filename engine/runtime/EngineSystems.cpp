/*
 * Builds the default systems and hands them to the runtime, which walks them in this order on
 * every frame.
 */
#include "engine/runtime/EngineSystems.h"

#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Runtime.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/DebugOverlaySystem.h"
#include "engine/ui/UiInputSystem.h"

namespace Engine {

// The order also sets teardown: Runtime frees systems last to first, in its destructor and when a
// constructor here throws.
void AddDefaultSystems(Runtime& runtime) {
    // Input first: every later layer reads this frame's input in its BeginFrame.
    runtime.AddSystem(std::make_unique<InputSystem>());
    runtime.AddSystem(std::make_unique<UiInputSystem>());
    runtime.AddSystem(std::make_unique<DebugOverlaySystem>());
    runtime.AddSystem(std::make_unique<TweenRunner>());
    runtime.AddSystem(std::make_unique<PhysicsWorld>());
    runtime.AddSystem(std::make_unique<AudioSystem>());
}

} // namespace Engine
