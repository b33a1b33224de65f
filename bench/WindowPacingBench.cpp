// The windowed loop's pacing, measured on what a player sees: the first level booted as the
// program boots it, drawn in a real 540 x 960 window at its start prompt (the lane of coins in
// view), 600 frames at a target of 60 frames a second with vsync off, so the rate comes from the
// loop's own sleeps as long as each frame's work fits in its sixtieth of a second. Needs a display
// (run it under xvfb-run); without one it is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/LevelPrompt.h"
#include "bench/Samples.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowRenderer.h"
#include "engine/runtime/WindowedLoop.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiDrawList.h"
#include "game/composition/GameTypes.h"

namespace {
using namespace Engine;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
// Frames the boot may take to bring the level's start prompt up.
constexpr int kBootFrames = 3000;

void BM_WindowedLoopPacing(benchmark::State& state) {
    Log::SetEcho(false);
    RegisterEngineTypes();
    Orvo::RegisterGameTypes();
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.vSyncCount = 0;
    std::string reason;
    auto window = Window::TryOpen(options, reason);
    if (!window) {
        state.SkipWithError(("no window: " + reason).c_str());
        return;
    }
    auto renderer = WindowRenderer::Create(*window, reason);
    if (!renderer) {
        state.SkipWithError(reason.c_str());
        return;
    }
    RuntimeOptions runtimeOptions;
    runtimeOptions.headless = false;
    runtimeOptions.defaultSystems = true;
    runtimeOptions.seed = 7;
    auto rt = std::make_unique<Runtime>(runtimeOptions);
    RegisterEngineLoaders(*rt);
    window->PublishScreen();
    renderer->Attach(*rt, UiDrawList::Build);
    rt->Scenes().LoadNow("EmptyScene", LoadSceneMode::Single);
    const int frames = int(state.range(0));
    double fps = 0;
    std::vector<double> intervalsUs;
    intervalsUs.reserve(static_cast<size_t>(frames));
    for (auto _ : state) {
        Time::SetVSyncCount(0);
        Time::SetTargetFrameRate(60);
        WindowedLoop loop(*rt, *window);
        for (int i = 0; i < kBootFrames && !Bench::LevelPromptUp(); ++i)
            loop.Run(1);
        if (!Bench::LevelPromptUp()) {
            state.SkipWithError("the first level's start prompt did not come up");
            return;
        }
        // The first frame starts the schedule as the loop starts; the rate is over the frames
        // after it, up to the moment the last one has been drawn.
        Clock::time_point first = Clock::now(), last = first;
        loop.SetFrameHook([&](int64_t) {
            const Clock::time_point now = Clock::now();
            if (intervalsUs.size() < intervalsUs.capacity())
                intervalsUs.push_back(std::chrono::duration<double, std::micro>(now - last).count());
            last = now;
        });
        loop.Run(frames + 1);
        fps = double(frames) / std::chrono::duration<double>(last - first).count();
    }
    // The first interval runs from before the schedule's first frame; the rest are frame to frame.
    if (!intervalsUs.empty()) intervalsUs.erase(intervalsUs.begin());
    state.counters["fps"] = fps;
    state.counters["frame_median_us"] = Bench::Median(intervalsUs);
    state.counters["frame_worst_us"] = Bench::Worst(intervalsUs);
}
BENCHMARK(BM_WindowedLoopPacing)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
