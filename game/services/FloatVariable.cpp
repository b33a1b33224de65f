/*
 * Asks the main manager's source for a new value, offering the current one as the default.
 */
#include "game/services/FloatVariable.h"

#include "game/core/MainManager.h"
#include "game/services/RemoteConfigManager.h"

void FloatVariable::GetFromRemote() {
    if (auto* source = Orvo::Managers::MainManager::Instance()->RemoteConfigManager())
        value = source->GetFloatConfig(name, value);
}
