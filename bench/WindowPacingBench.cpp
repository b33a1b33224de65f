// The windowed loop's pacing, measured: 600 frames of an empty engine at a target of 60 frames a
// second with vsync off, so the rate comes from the loop's own sleeps. Needs a display (run it
// under xvfb-run); without one it is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowedLoop.h"
#include "engine/scene/SceneManager.h"

namespace {
using namespace Engine;
using Clock = std::chrono::steady_clock;

void BM_WindowedLoopPacing(benchmark::State& state) {
    WindowOptions options;
    options.width = 64;
    options.height = 64;
    options.vSyncCount = 0;
    std::string reason;
    auto window = Window::TryOpen(options, reason);
    if (!window) {
        state.SkipWithError(("no window: " + reason).c_str());
        return;
    }
    RuntimeOptions runtimeOptions;
    auto rt = std::make_unique<Runtime>(runtimeOptions);
    RegisterEngineLoaders(*rt);
    SceneManager::CreateScene("Empty");
    const int frames = int(state.range(0));
    double fps = 0;
    for (auto _ : state) {
        Time::SetVSyncCount(0);
        Time::SetTargetFrameRate(60);
        WindowedLoop loop(*rt, *window);
        // The first frame starts the schedule as the loop starts; the rate is over the frames
        // after it, up to the moment the last one has been drawn.
        Clock::time_point first = Clock::now(), last{};
        loop.Run(frames + 1, [&] { last = Clock::now(); });
        fps = double(frames) / std::chrono::duration<double>(last - first).count();
    }
    state.counters["fps"] = fps;
}
BENCHMARK(BM_WindowedLoopPacing)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
