#include "engine/runtime/WindowedLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/runtime/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"

namespace Engine {

using Clock = std::chrono::steady_clock;

WindowedLoop::WindowedLoop(Runtime& runtime, Window& window) : runtime_(runtime), window_(window) {}

int64_t WindowedLoop::Run(int64_t frames, const LastFrameHook& atLastFrame) {
    int64_t ran = 0;
    Clock::time_point previousStart = Clock::now();
    bool first = true;
    while ((frames < 0 || ran < frames) && !runtime_.QuitRequested()) {
        Clock::time_point start = Clock::now();
        // The first frame has no previous one to measure against; it gets the length of the frame
        // the game asked for.
        const int target = Time::targetFrameRate();
        float realDelta = first ? (target > 0 ? 1.f / float(target) : 1.f / 60.f)
                                : std::chrono::duration<float>(start - previousStart).count();
        realDelta = std::clamp(realDelta, 0.f, Time::kMaxFrameTime);
        previousStart = start;
        first = false;

        if (Time::vSyncCount() != window_.vSyncCount()) window_.SetVSyncCount(Time::vSyncCount());
        window_.PumpEvents();
        runtime_.Frame(realDelta);
        ++ran;

        const bool last = runtime_.QuitRequested() || (frames >= 0 && ran >= frames);
        if (last && atLastFrame) atLastFrame();
        window_.SwapBuffers();
        if (last) break;

        const int rate = Time::targetFrameRate();
        if (!window_.vSyncActive() && rate > 0) {
            auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
            std::this_thread::sleep_until(start + period);
        }
    }
    return ran;
}

} // namespace Engine
