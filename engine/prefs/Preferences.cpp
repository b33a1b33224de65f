/*
 * Passes the game's preference reads, writes and limits on to the PreferenceStore of the current
 * engine context and returns what the store answers. No value, default or limit is kept here, so
 * the class has no state of its own and needs nothing set up beyond a context that holds a store.
 */
#include "engine/prefs/Preferences.h"

#include "engine/core/Context.h"
#include "engine/prefs/PreferenceStore.h"

namespace Engine {
namespace {
// Looked up anew on each call, so once another context is current the next call goes to that
// context's store.
PreferenceStore& Store() { return *Context::Current().Get<PreferenceStore>(); }
} // namespace

bool Preferences::HasKey(const std::string& key) { return Store().HasKey(key); }
int Preferences::GetInt(const std::string& key) { return Store().GetInt(key); }
int Preferences::GetInt(const std::string& key, int d) { return Store().GetInt(key, d); }
float Preferences::GetFloat(const std::string& key) { return Store().GetFloat(key); }
float Preferences::GetFloat(const std::string& key, float d) { return Store().GetFloat(key, d); }
std::string Preferences::GetString(const std::string& key) { return Store().GetString(key); }
std::string Preferences::GetString(const std::string& key, const std::string& d) {
    return Store().GetString(key, d);
}
void Preferences::SetInt(const std::string& key, int v) { Store().SetInt(key, v); }
void Preferences::SetFloat(const std::string& key, float v) { Store().SetFloat(key, v); }
void Preferences::SetString(const std::string& key, const std::string& v) { Store().SetString(key, v); }
void Preferences::LimitInt(const std::string& key, int min, int max) { Store().LimitInt(key, min, max); }
void Preferences::LimitFloat(const std::string& key, float min, float max) {
    Store().LimitFloat(key, min, max);
}
uint64_t Preferences::revision() { return Store().revision(); }

} // namespace Engine
