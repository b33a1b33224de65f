#pragma once
#include <cstdint>
#include <string>

namespace Engine {

// The game's view of the preference store of the running engine.
class Preferences {
public:
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue);
    static float GetFloat(const std::string& key);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    // See PreferenceStore::LimitInt: a stored value outside [min, max] reads as not set.
    static void LimitInt(const std::string& key, int min, int max);
    static void LimitFloat(const std::string& key, float min, float max);
    // See PreferenceStore::revision: changes whenever a value is set or limited.
    static uint64_t revision();
};

} // namespace Engine
