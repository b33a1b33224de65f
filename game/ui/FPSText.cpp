#include "game/ui/FPSText.h"

#include <cmath>
#include <string>

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"

namespace Orvo::Utility {

void FPSText::VisitFields(Engine::FieldVisitor& v) { v.Field("fpsText", fpsText); }

void FPSText::Update() {
    // The real frame time: a paused game still draws frames, and the readout is about drawing.
    deltaTime += (Engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    if (deltaTime <= 0 || !fpsText) return;
    // The smoothed time of a steady 60 Hz lands a hair under 1/60 in float, and a plain ceiling
    // would then read 61; a thousandth of a frame of slack keeps whole rates whole.
    fpsText->text = std::to_string(static_cast<long long>(std::ceil(1.0f / deltaTime - 1e-3f)));
}

} // namespace Orvo::Utility
