#include "game/services/BoolVariable.h"

#include "game/services/RemoteConfigManager.h"

void BoolVariable::GetFromRemote() {
    if (auto* source = Orvo::Utility::RemoteConfigManager::Current())
        value = source->GetBoolConfig(name, value);
}
