#include "game/services/FloatVariable.h"

#include "game/services/RemoteConfigManager.h"

void FloatVariable::GetFromRemote() {
    if (auto* source = Orvo::Utility::RemoteConfigManager::Current())
        value = source->GetFloatConfig(name, value);
}
