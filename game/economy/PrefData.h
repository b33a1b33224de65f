/*
 * Holds one setting per object in three parallel structs, for int, float and string, that differ
 * in the value type and the store call. A setter updates the private cache and the store together,
 * under PrefName as the key, so the name must be in place before the first set. Until a setter has
 * run, a getter returns zero or an empty string, not DefaultValue.
 */
#pragma once
#include <string>

#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"

namespace Orvo::Data {

// Typed preference entries: a store key, a default and the cached value. Every set writes the
// store at once; gets read only the cache.
struct PrefIntData {
    std::string PrefName;
    int DefaultValue = 0;

    void SetInt(int v) {
        _val = v;
        Engine::Preferences::SetInt(PrefName, v);
    }
    int GetIntValue() const { return _val; }
    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("PrefName", PrefName);
        v.Field("DefaultValue", DefaultValue);
    }

private:
    // Left out of VisitFields: this is run-time state, not part of the entry's visited data.
    int _val = 0;
};

struct PrefFloatData {
    std::string PrefName;
    float DefaultValue = 0;

    void SetFloat(float v) {
        _val = v;
        Engine::Preferences::SetFloat(PrefName, v);
    }
    float GetFloatValue() const { return _val; }
    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("PrefName", PrefName);
        v.Field("DefaultValue", DefaultValue);
    }

private:
    float _val = 0;
};

struct PrefStringData {
    std::string PrefName;
    std::string DefaultValue;

    void SetString(const std::string& v) {
        _val = v;
        Engine::Preferences::SetString(PrefName, v);
    }
    const std::string& GetStringValue() const { return _val; }
    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("PrefName", PrefName);
        v.Field("DefaultValue", DefaultValue);
    }

private:
    std::string _val;
};

} // namespace Orvo::Data
