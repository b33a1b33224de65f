/*
 * Passes type registration straight on to the engine's RegisterEngineTypes.
 */
#include "game/core/GameTypes.h"

#include "engine/core/EngineTypes.h"

namespace Orvo {

void RegisterGameTypes() { Engine::RegisterEngineTypes(); }

} // namespace Orvo
