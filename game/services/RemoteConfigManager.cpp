/*
 * Answers lookups with the caller's own default and ignores the key. A variable holding 5 asks
 * with 5 and gets 5 back.
 */
#include "game/services/RemoteConfigManager.h"

namespace Orvo::Utility {

int RemoteConfigManager::GetIntConfig(const std::string&, int defaultValue) const { return defaultValue; }
float RemoteConfigManager::GetFloatConfig(const std::string&, float defaultValue) const {
    return defaultValue;
}
bool RemoteConfigManager::GetBoolConfig(const std::string&, bool defaultValue) const { return defaultValue; }
std::vector<int> RemoteConfigManager::GetIntArrayConfig(const std::string&,
                                                        std::vector<int> defaultValue) const {
    // The parameter is already this function's own copy, so the return moves it instead of copying
    // the elements again.
    return defaultValue;
}
std::vector<float> RemoteConfigManager::GetFloatArrayConfig(const std::string&,
                                                            std::vector<float> defaultValue) const {
    return defaultValue;
}

} // namespace Orvo::Utility
