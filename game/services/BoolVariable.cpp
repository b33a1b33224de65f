/*
 * Asks the remote config manager for the value under its own name; without a manager `value` stays
 * unchanged.
 */
#include "game/services/BoolVariable.h"

#include "game/core/MainManager.h"
#include "game/services/RemoteConfigManager.h"

void BoolVariable::GetFromRemote() {
    if (auto* source = Orvo::Managers::MainManager::Instance()->RemoteConfigManager())
        value = source->GetBoolConfig(name, value);
}
