/*
 * Moves one stored deadline along by a period per call, and restarts it when the rate changes or
 * the caller falls too far behind.
 */
#include "engine/runtime/FrameSchedule.h"

namespace Engine {

FrameSchedule::Clock::time_point FrameSchedule::Next(Clock::time_point frameStart, Clock::time_point now,
                                                     int rate) {
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    if (!started_ || rate != rate_) {
        deadline_ = frameStart;
        rate_ = rate;
        started_ = true;
    }
    deadline_ += period;
    // At 50 a second, a deadline of 120 ms stands when now is 135 ms, but at 145 ms it becomes
    // 145.
    if (deadline_ + period < now) deadline_ = now;
    return deadline_;
}

} // namespace Engine
