#pragma once
#include <cstdint>

namespace Engine {

// Game clocks as the frame loop keeps them. Game code reads them through the static accessors.
class Time {
public:
    static float time();              // scaled game time at the start of this frame (or fixed step)
    static float deltaTime();         // scaled length of this frame; the fixed step inside FixedUpdate
    static float unscaledDeltaTime(); // real length of this frame
    static float unscaledTime();
    static float fixedDeltaTime();
    static float fixedTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int64_t frameCount();
    static bool inFixedTimeStep();

    // Settings the windowed loop honours; the headless loop keeps them but runs at a fixed pace.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static int vSyncCount();
    static void SetVSyncCount(int count);

    static constexpr float kFixedStep = 0.02f;
    // A long frame (a stall, a breakpoint) is not allowed to run more than this much game time.
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
};

// The state behind Time, owned by the running engine.
struct TimeState {
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = Time::kFixedStep;
    float timeScale = 1;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    double accumulator = 0;
    int targetFrameRate = -1;
    int vSyncCount = 1;
};

} // namespace Engine
