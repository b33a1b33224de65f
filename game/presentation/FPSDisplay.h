#pragma once
#include "engine/scene/Component.h"

// The frame-time readout for developers: smoothed real frame time and rate, shown while the
// debug overlay is switched on.
class FPSDisplay : public Engine::Component {
public:
    float SmoothedDeltaTime() const { return deltaTime; }

    void Update() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    float deltaTime = 0;
};
