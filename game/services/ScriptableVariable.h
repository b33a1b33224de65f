#pragma once
#include <string>

#include "engine/files/Asset.h"
#include "engine/files/FieldVisitor.h"

// A tunable value bound to a remote-configuration key, so a remote source could override it.
class ScriptableVariable : public Engine::DataAsset {
public:
    // The remote key.
    std::string name;

    virtual void GetFromRemote() {}

    void VisitFields(Engine::FieldVisitor& v) override { v.Field("name", name); }
};
