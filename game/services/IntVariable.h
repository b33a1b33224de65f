#pragma once
#include "game/services/ScriptableVariable.h"

class IntVariable : public ScriptableVariable {
public:
    int value = 0;

    // Keeps the current value when the source has none for the key.
    void GetFromRemote() override;

    void VisitFields(Engine::FieldVisitor& v) override {
        ScriptableVariable::VisitFields(v);
        v.Field("value", value);
    }
};
