/*
 * Static accessors over the one clock state of the current Context, narrowing its double totals to
 * float. While inFixedStep is set, time() and deltaTime() answer from the fixed clock, so the same
 * game code can run in either kind of step.
 */
#include "engine/core/Time.h"

#include "engine/core/Context.h"

namespace Engine {
namespace {
TimeState& S() { return Context::Current().clock(); }
} // namespace

float Time::time() { return static_cast<float>(S().inFixedStep ? S().fixedTime : S().time); }
float Time::deltaTime() { return S().inFixedStep ? S().fixedDeltaTime : S().deltaTime; }
float Time::unscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::unscaledTime() { return static_cast<float>(S().unscaledTime); }
float Time::fixedDeltaTime() { return S().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(S().fixedTime); }
float Time::timeScale() { return S().timeScale; }
// A negative scale becomes 0, so game time can stop but not run backwards.
void Time::SetTimeScale(float scale) { S().timeScale = scale < 0 ? 0 : scale; }
int64_t Time::frameCount() { return S().frameCount; }
bool Time::inFixedTimeStep() { return S().inFixedStep; }
int Time::targetFrameRate() { return S().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
int Time::vSyncCount() { return S().vSyncCount; }
void Time::SetVSyncCount(int count) { S().vSyncCount = count; }

} // namespace Engine
