/*
 * Gives typed access to a fixed set of named preferences. Initialize fills each entry from the
 * store or from its default; after that, getters and setters turn an enum identifier into a name
 * and look up the entry with that name. Initialize must run before the getters for them to reflect
 * stored values.
 */
#include "game/economy/PlayerPrefsManager.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"

namespace Orvo::Data {

using Engine::Preferences;

// A new identifier needs its own branch here. Otherwise it becomes "?", which Find reports as
// missing unless an entry has that very name.
const char* PlayerPrefsManager::NameOf(PrefIntID id) { return id == PrefIntID::int1 ? "int1" : "?"; }
const char* PlayerPrefsManager::NameOf(PrefFloatID id) { return id == PrefFloatID::float1 ? "float1" : "?"; }
const char* PlayerPrefsManager::NameOf(PrefStringID id) {
    return id == PrefStringID::string1 ? "string1" : "?";
}

void PlayerPrefsManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("StringPrefs", StringPrefs);
    v.Field("FloatPrefs", FloatPrefs);
    v.Field("IntPrefs", IntPrefs);
}

void PlayerPrefsManager::Initialize() {
    // The first manager initialized stays the shared one while it exists; a later one still loads
    // its own entries below.
    if (!Instance) Instance = Engine::Ref<PlayerPrefsManager>(this);
    // Asking for the key first keeps a stored empty text or zero apart from a preference never
    // saved; only the latter takes the default.
    for (auto& e : StringPrefs)
        e.SetString(Preferences::HasKey(e.PrefName) ? Preferences::GetString(e.PrefName) : e.DefaultValue);
    for (auto& e : FloatPrefs)
        e.SetFloat(Preferences::HasKey(e.PrefName) ? Preferences::GetFloat(e.PrefName) : e.DefaultValue);
    for (auto& e : IntPrefs)
        e.SetInt(Preferences::HasKey(e.PrefName) ? Preferences::GetInt(e.PrefName) : e.DefaultValue);
}

namespace {
// A missing entry is a data fault: it is reported, the write is dropped and reads give zero.
template <class List> auto Find(List& list, const char* name) -> decltype(&*list.begin()) {
    // With duplicate names the first entry wins. The result points into the list itself, so
    // setters change the real entry, and const getters receive a pointer to const.
    for (auto& e : list)
        if (e.PrefName == name) return &e;
    Engine::Log::Error(std::string("No preference entry named ") + name);
    return nullptr;
}
} // namespace

void PlayerPrefsManager::SetString(PrefStringID id, const std::string& val) {
    if (auto* e = Find(StringPrefs, NameOf(id))) e->SetString(val);
}
void PlayerPrefsManager::SetFloat(PrefFloatID id, float val) {
    if (auto* e = Find(FloatPrefs, NameOf(id))) e->SetFloat(val);
}
void PlayerPrefsManager::SetInt(PrefIntID id, int val) {
    if (auto* e = Find(IntPrefs, NameOf(id))) e->SetInt(val);
}
std::string PlayerPrefsManager::GetString(PrefStringID id) const {
    auto* e = Find(StringPrefs, NameOf(id));
    return e ? e->GetStringValue() : std::string();
}
// A result of 0 may be a real value or a missing entry; only the logged error tells them apart.
int PlayerPrefsManager::GetInt(PrefIntID id) const {
    auto* e = Find(IntPrefs, NameOf(id));
    return e ? e->GetIntValue() : 0;
}
float PlayerPrefsManager::GetFloat(PrefFloatID id) const {
    auto* e = Find(FloatPrefs, NameOf(id));
    return e ? e->GetFloatValue() : 0.f;
}

} // namespace Orvo::Data
