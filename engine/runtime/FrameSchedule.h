#pragma once
#include <chrono>

namespace Engine {

// When paced frames may start: on a fixed grid from the first frame, frame n at first + n periods,
// so a sleep that wakes late shortens the next wait instead of pushing every later frame back.
// A frame that runs more than a whole period over gives up the frames it missed and starts the
// grid again from now, rather than rushing through them.
class FrameSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // The time the next frame may start: `frameStart` is when the frame just run began, `now` is
    // after it, `rate` the frames a second asked for (more than 0). A new rate starts a new grid.
    Clock::time_point Next(Clock::time_point frameStart, Clock::time_point now, int rate);
    void Reset() { started_ = false; }

private:
    Clock::time_point deadline_{};
    int rate_ = 0;
    bool started_ = false;
};

} // namespace Engine
