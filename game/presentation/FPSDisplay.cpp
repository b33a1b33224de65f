#include "game/presentation/FPSDisplay.h"

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/ui/DebugOverlay.h"
#include "game/presentation/FrameTimeLabel.h"

void FPSDisplay::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("deltaTime", deltaTime);
}

void FPSDisplay::Update() {
    // Real time: slow motion or a pause must not read as a slow frame.
    deltaTime += (Engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    if (deltaTime > 0 && Engine::DebugOverlay::enabled()) DrawFrameTimeLabel(deltaTime, 1.f / deltaTime);
}
