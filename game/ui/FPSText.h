#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

namespace Orvo::Utility {

// A frame-rate readout, smoothed over the last few dozen frames.
class FPSText : public Engine::Component {
public:
    void Update() override;

    float SmoothedFrameTime() const { return deltaTime; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<Engine::Text> fpsText;
    float deltaTime = 0;
};

} // namespace Orvo::Utility
