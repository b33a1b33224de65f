#pragma once
#include <string>
#include <vector>

namespace Orvo::Utility {

// The source remote variables ask. This game has no remote side: every lookup answers the
// default it is given, so every variable keeps its editor value. A real service would answer
// its own value where it has one for the key, and the default otherwise.
class RemoteConfigManager {
public:
    RemoteConfigManager();
    ~RemoteConfigManager();
    RemoteConfigManager(const RemoteConfigManager&) = delete;
    RemoteConfigManager& operator=(const RemoteConfigManager&) = delete;

    int GetIntConfig(const std::string& key, int defaultValue) const;
    float GetFloatConfig(const std::string& key, float defaultValue) const;
    bool GetBoolConfig(const std::string& key, bool defaultValue) const;
    std::vector<int> GetIntArrayConfig(const std::string& key, std::vector<int> defaultValue) const;
    std::vector<float> GetFloatArrayConfig(const std::string& key, std::vector<float> defaultValue) const;

    // The source made last that is still alive (the main manager makes one with itself); null
    // when there is none.
    static const RemoteConfigManager* Current();
};

} // namespace Orvo::Utility
