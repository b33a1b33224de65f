#include "game/presentation/DynamicResolution.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/ui/DebugOverlay.h"
#include "game/presentation/FrameTimeLabel.h"

namespace {
// Jitter of less than this around the target is left alone, so the scale does not flicker.
constexpr float kDeadBand = 0.5f;
} // namespace

void DynamicResolution::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("urpAsset", urpAsset);
    v.Field("displayFPS", displayFPS);
    v.Field("targetFrameRate", targetFrameRate);
    v.Field("minResolution", minResolution);
    v.Field("maxResolution", maxResolution);
    v.Field("increment", increment);
}

void DynamicResolution::Start() {
    currentResolution = maxResolution;
    // The window may have kept another scale from an earlier run of the governor.
    if (urpAsset) urpAsset->SetRenderScale(currentResolution);
    Engine::Time::SetTargetFrameRate(targetFrameRate);
}

void DynamicResolution::Update() {
    deltaTime += (Engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    if (deltaTime <= 0) return;
    fps = 1.f / deltaTime;
    const auto target = static_cast<float>(targetFrameRate);
    if (std::fabs(fps - target) > kDeadBand) {
        // Each direction is bounded by its own end, so a scale at its floor can rise again once
        // the frame rate recovers.
        if (fps >= target && currentResolution < maxResolution)
            SetResolution(currentResolution + increment);
        else if (fps < target && currentResolution > minResolution)
            SetResolution(currentResolution - increment);
    }
    if (displayFPS && Engine::DebugOverlay::enabled()) DrawFrameTimeLabel(deltaTime, fps);
}

void DynamicResolution::SetResolution(float resolution) {
    if (resolution == currentResolution) return;
    currentResolution = std::clamp(resolution, minResolution, maxResolution);
    if (urpAsset) urpAsset->SetRenderScale(currentResolution);
}
