#pragma once
#include <string>
#include <vector>

namespace Orvo::Utility {

// The source remote variables ask; the main manager makes one with itself and variables reach it
// through the main manager. This game has no remote side: every lookup answers the default it is
// given, so every variable keeps its editor value. A real service would answer its own value where
// it has one for the key, and the default otherwise.
class RemoteConfigManager {
public:
    RemoteConfigManager() = default;
    RemoteConfigManager(const RemoteConfigManager&) = delete;
    RemoteConfigManager& operator=(const RemoteConfigManager&) = delete;

    int GetIntConfig(const std::string& key, int defaultValue) const;
    float GetFloatConfig(const std::string& key, float defaultValue) const;
    bool GetBoolConfig(const std::string& key, bool defaultValue) const;
    std::vector<int> GetIntArrayConfig(const std::string& key, std::vector<int> defaultValue) const;
    std::vector<float> GetFloatArrayConfig(const std::string& key, std::vector<float> defaultValue) const;
};

} // namespace Orvo::Utility
