#include "game/services/RemoteConfigManager.h"

namespace Orvo::Utility {
namespace {
// Live sources in the order they were made; they need not go in the reverse order.
std::vector<const RemoteConfigManager*>& Live() {
    static std::vector<const RemoteConfigManager*> live;
    return live;
}
} // namespace

RemoteConfigManager::RemoteConfigManager() {
    Live().push_back(this);
}

RemoteConfigManager::~RemoteConfigManager() {
    std::erase(Live(), this);
}

const RemoteConfigManager* RemoteConfigManager::Current() {
    return Live().empty() ? nullptr : Live().back();
}

int RemoteConfigManager::GetIntConfig(const std::string&, int defaultValue) const {
    return defaultValue;
}
float RemoteConfigManager::GetFloatConfig(const std::string&, float defaultValue) const {
    return defaultValue;
}
bool RemoteConfigManager::GetBoolConfig(const std::string&, bool defaultValue) const {
    return defaultValue;
}
std::vector<int> RemoteConfigManager::GetIntArrayConfig(const std::string&,
                                                        std::vector<int> defaultValue) const {
    return defaultValue;
}
std::vector<float> RemoteConfigManager::GetFloatArrayConfig(const std::string&,
                                                            std::vector<float> defaultValue) const {
    return defaultValue;
}

} // namespace Orvo::Utility
