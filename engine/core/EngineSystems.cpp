/*
 * Gives a runtime its stock systems, each made here and handed over, in the order debug overlay,
 * tweens, audio.
 */
#include "engine/core/EngineSystems.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/DebugOverlaySystem.h"

namespace Engine {

void AddDefaultSystems(Runtime& runtime) {
    runtime.AddSystem(std::make_unique<DebugOverlaySystem>());
    runtime.AddSystem(std::make_unique<TweenRunner>());
    runtime.AddSystem(std::make_unique<AudioSystem>());
}

} // namespace Engine
