#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/runtime/FrameSchedule.h"

namespace Engine {

class Runtime;
class Window;
class WindowHabits;

// The frame loop of a windowed run: platform events, a frame of the engine on the measured real
// time, then the picture goes to the screen. The render systems in the runtime draw during the
// frame; this loop only shows the result and paces the frames.
//
// Pacing follows Time::vSyncCount() and Time::targetFrameRate(), read every frame because the
// game sets them while it runs: with vsync the swap waits for the display; without it the loop
// sleeps until the next start on a fixed grid of targetFrameRate frames a second (FrameSchedule),
// so sleeping late does not slow the rate down (a rate of 0 or less leaves the frames unpaced).
class WindowedLoop {
public:
    // Adds the window's habits (pause, mute, remembered size) to `runtime` for the loop's life.
    WindowedLoop(Runtime& runtime, Window& window);
    ~WindowedLoop();
    WindowedLoop(const WindowedLoop&) = delete;
    WindowedLoop& operator=(const WindowedLoop&) = delete;

    // Called once, after the last frame has been drawn and before it is shown, while the back
    // buffer still holds it (screenshots read it there).
    using LastFrameHook = std::function<void()>;
    // Called after every frame has been drawn, before it is shown, with the frame's number
    // (1 for the first), while the back buffer still holds it.
    using FrameHook = std::function<void(int64_t frame)>;
    void SetFrameHook(FrameHook hook) { afterFrame_ = std::move(hook); }
    // When above 0, every frame advances the game by this many seconds whatever the clock says,
    // as a headless run does, so that a run's moments fall on the same frames however slowly the
    // machine draws (pictures taken at given frames rely on it). Pacing is unchanged.
    void SetFixedFrameTime(float seconds) { fixedFrameTime_ = seconds; }
    // Pauses as Escape does; any key or press goes on.
    void Pause();

    // Runs until the game quits or, when `frames` >= 0, until that many frames have run. Returns
    // the number of frames run. In the browser it never returns: the page's animation callback
    // runs the frames from then on, and the program's code after this call is not reached.
    int64_t Run(int64_t frames, const LastFrameHook& atLastFrame = {});

private:
    using Clock = std::chrono::steady_clock;

    // One frame started at `start`; false once it was the last.
    bool Frame(Clock::time_point start, int64_t frames, const LastFrameHook& atLastFrame);

    Runtime& runtime_;
    Window& window_;
    WindowHabits* habits_ = nullptr;
    int64_t ran_ = 0;
    Clock::time_point previousStart_;
    FrameSchedule schedule_;
    bool first_ = true;
    float fixedFrameTime_ = 0;
    int64_t frames_ = -1;
    LastFrameHook atLastFrame_;
    FrameHook afterFrame_;
};

} // namespace Engine
