#include "game/gameplay/GameplayTypes.h"

#include "engine/files/TypeRegistry.h"

namespace Orvo {

void RegisterRigTypes() {}

} // namespace Orvo
