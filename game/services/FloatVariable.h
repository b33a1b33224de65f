#pragma once
#include "game/services/ScriptableVariable.h"

class FloatVariable : public ScriptableVariable {
public:
    float value = 0.f;

    // Keeps the current value when the source has none for the key.
    void GetFromRemote() override;

    void VisitFields(Engine::FieldVisitor& v) override {
        ScriptableVariable::VisitFields(v);
        v.Field("value", value);
    }
};
