#include "game/presentation/DynamicResolution.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/ui/DebugOverlay.h"
#include "game/presentation/FrameTimeLabel.h"

namespace {
// Jitter of less than this around the target is left alone.
constexpr float kDeadBand = 0.5f;
// How long a scale is held, and how long the rate must stay off target on one side, before a move.
constexpr double kHoldSeconds = 1.0;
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
    changedAt = Engine::Time::unscaledTime();
    offSide = 0;
}

void DynamicResolution::Update() {
    deltaTime += (Engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    if (deltaTime <= 0) return;
    fps = 1.f / deltaTime;
    const auto target = static_cast<float>(targetFrameRate);
    const double now = Engine::Time::unscaledTime();
    const int side = std::fabs(fps - target) > kDeadBand ? (fps >= target ? 1 : -1) : 0;
    if (side != offSide) {
        offSide = side;
        offSince = now;
    }
    // Each direction is bounded by its own end, so a scale at its floor can rise again once the
    // frame rate recovers.
    const bool room =
        (side > 0 && currentResolution < maxResolution) || (side < 0 && currentResolution > minResolution);
    if (room && now - offSince >= kHoldSeconds && now - changedAt >= kHoldSeconds)
        SetResolution(currentResolution + static_cast<float>(side) * increment);
    if (displayFPS && Engine::DebugOverlay::enabled()) DrawFrameTimeLabel(deltaTime, fps);
}

void DynamicResolution::SetResolution(float resolution) {
    if (resolution == currentResolution) return;
    // On a whole notch above the floor, so repeated steps do not gather rounding drift; the top
    // end stays reachable when the range is no whole number of notches.
    float r = std::clamp(resolution, minResolution, maxResolution);
    if (increment > 0 && r < maxResolution)
        r = std::min(maxResolution, minResolution + std::round((r - minResolution) / increment) * increment);
    currentResolution = r;
    changedAt = Engine::Time::unscaledTime();
    if (urpAsset) urpAsset->SetRenderScale(currentResolution);
}
