#include "game/services/IntVariable.h"

#include "game/services/RemoteConfigManager.h"

void IntVariable::GetFromRemote() {
    if (auto* source = Orvo::Utility::RemoteConfigManager::Current())
        value = source->GetIntConfig(name, value);
}
