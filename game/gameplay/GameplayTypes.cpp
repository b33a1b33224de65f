/*
 * Registers the gameplay components by running the group registrars in turn.
 */
#include "game/gameplay/GameplayTypes.h"

namespace Orvo {

void RegisterGameplayTypes() {
    RegisterRoundTypes();
    RegisterCatchTypes();
    RegisterRigTypes();
    RegisterSpawnTypes();
}

} // namespace Orvo
