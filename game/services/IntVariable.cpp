/*
 * Refreshes the integer through the main manager's source; with no source the value stays as it
 * is.
 */
#include "game/services/IntVariable.h"

#include "game/core/MainManager.h"
#include "game/services/RemoteConfigManager.h"

void IntVariable::GetFromRemote() {
    if (auto* source = Orvo::Managers::MainManager::Instance()->RemoteConfigManager())
        value = source->GetIntConfig(name, value);
}
