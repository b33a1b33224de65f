/*
 * Forwards static preference calls to the current Runtime's PreferenceStore and keeps no values
 * itself.
 */
#include "engine/prefs/PlayerPrefs.h"

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"

namespace Engine {
namespace {
// Looked up on every call, not cached, so a call reaches whichever Runtime is current then.
PreferenceStore& Store() { return Runtime::Current().Prefs(); }
} // namespace

bool PlayerPrefs::HasKey(const std::string& key) { return Store().HasKey(key); }
int PlayerPrefs::GetInt(const std::string& key) { return Store().GetInt(key); }
// The store also returns d when the key holds another type, such as one written by SetFloat.
int PlayerPrefs::GetInt(const std::string& key, int d) { return Store().GetInt(key, d); }
float PlayerPrefs::GetFloat(const std::string& key) { return Store().GetFloat(key); }
float PlayerPrefs::GetFloat(const std::string& key, float d) { return Store().GetFloat(key, d); }
std::string PlayerPrefs::GetString(const std::string& key) { return Store().GetString(key); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& d) { return Store().GetString(key, d); }
// Replaces the stored type too: after this, GetString on the same key gives its default.
void PlayerPrefs::SetInt(const std::string& key, int v) { Store().SetInt(key, v); }
void PlayerPrefs::SetFloat(const std::string& key, float v) { Store().SetFloat(key, v); }
void PlayerPrefs::SetString(const std::string& key, const std::string& v) { Store().SetString(key, v); }

} // namespace Engine
