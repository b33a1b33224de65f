#include "engine/runtime/WindowedLoop.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/SoundSettings.h"
#include "engine/runtime/WindowHabits.h"

namespace Engine {

WindowedLoop::WindowedLoop(Runtime& runtime, Window& window)
    : runtime_(runtime), window_(window), habits_(runtime.AddSystem(std::make_unique<WindowHabits>())) {
    window_.SetKeyListener(habits_);
    // The sound as the player left it, before the first frame makes any.
    SoundSettings::Apply();
}

WindowedLoop::~WindowedLoop() { window_.SetKeyListener(nullptr); }

void WindowedLoop::Pause() { habits_->SetPaused(true); }

bool WindowedLoop::Frame(Clock::time_point start, int64_t frames, const LastFrameHook& atLastFrame) {
    // The first frame has no previous one to measure against; it gets the length of the frame
    // the game asked for.
    const int target = Time::targetFrameRate();
    float realDelta = first_ ? (target > 0 ? 1.f / float(target) : 1.f / 60.f)
                             : std::chrono::duration<float>(start - previousStart_).count();
    realDelta = std::clamp(realDelta, 0.f, Time::kMaxFrameTime);
    if (fixedFrameTime_ > 0) realDelta = fixedFrameTime_;
    previousStart_ = start;
    first_ = false;

    if (Time::vSyncCount() != window_.vSyncCount()) window_.SetVSyncCount(Time::vSyncCount());
    window_.PumpEvents();
    // A paused game is still drawn, and nothing in it moves.
    runtime_.Frame(habits_->FrameTime(realDelta));
    ++ran_;
    if (afterFrame_) afterFrame_(ran_);

    const bool last = runtime_.quitRequested() || (frames >= 0 && ran_ >= frames);
    if (last && atLastFrame) atLastFrame();
    window_.SwapBuffers();
    return !last;
}

#ifndef __EMSCRIPTEN__

int64_t WindowedLoop::Run(int64_t frames, const LastFrameHook& atLastFrame) {
    ran_ = 0;
    first_ = true;
    schedule_.Reset();
    while ((frames < 0 || ran_ < frames) && !runtime_.quitRequested()) {
        Clock::time_point start = Clock::now();
        if (!Frame(start, frames, atLastFrame)) break;

        const int rate = Time::targetFrameRate();
        if (!window_.vSyncActive() && rate > 0)
            std::this_thread::sleep_until(schedule_.Next(start, Clock::now(), rate));
        else
            schedule_.Reset();
    }
    const glm::ivec2 size = window_.windowedSize();
    WindowHabits::RememberSize(runtime_.Prefs(), size.x, size.y);
    return ran_;
}

#else

// The page can read the game's own time per frame, the browser's drawing of the canvas afterwards
// left out: the last 600 frames, in milliseconds, in Module.frameTimes (the browser test reads it).
EM_JS(void, NoteFrameTime, (double ms), {
    var times = Module['frameTimes'] || (Module['frameTimes'] = []);
    if (times.length >= 600) times.shift();
    times.push(ms);
});

// A page must not block: the browser calls the loop once per display refresh (its animation
// callback) and shows the canvas after each call, so there is no swap to wait for and no sleep.
// A display faster than the game's frame rate gets frames only every other refresh or so; a quarter
// of a period of slack keeps a 60 Hz display at 60 frames against the callback's jitter.
int64_t WindowedLoop::Run(int64_t frames, const LastFrameHook& atLastFrame) {
    ran_ = 0;
    first_ = true;
    frames_ = frames;
    atLastFrame_ = atLastFrame;
    auto callback = [](void* self) {
        auto& loop = *static_cast<WindowedLoop*>(self);
        const Clock::time_point start = Clock::now();
        const int rate = Time::targetFrameRate();
        if (!loop.first_ && Time::vSyncCount() == 0 && rate > 0 &&
            std::chrono::duration<double>(start - loop.previousStart_).count() < 0.75 / rate)
            return;
        const double began = emscripten_get_now();
        const bool more = loop.Frame(start, loop.frames_, loop.atLastFrame_);
        NoteFrameTime(emscripten_get_now() - began);
        if (!more) emscripten_cancel_main_loop();
    };
    // Hands the thread back to the browser without unwinding this call: the caller's objects,
    // this loop among them, stay alive for the callback, and nothing after the call runs.
    emscripten_set_main_loop_arg(callback, this, 0, true);
    return ran_;
}

#endif

} // namespace Engine
