#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/runtime/FrameSchedule.h"

using namespace Engine;
using namespace std::chrono_literals;

namespace {
using Clock = FrameSchedule::Clock;

// Runs frames on a fake clock: each frame's work takes `work` (or the listed exception), and every
// sleep wakes `overshoot` after the time it asked for, as a real sleep does. Returns the starts.
std::vector<Clock::time_point> RunFrames(int count, Clock::duration work, Clock::duration overshoot,
                                         int rate = 60, int slowFrame = -1, Clock::duration slowWork = {}) {
    FrameSchedule schedule;
    std::vector<Clock::time_point> starts;
    Clock::time_point t{};
    for (int i = 0; i < count; ++i) {
        starts.push_back(t);
        Clock::time_point now = t + (i == slowFrame ? slowWork : work);
        Clock::time_point due = schedule.Next(t, now, rate);
        t = due > now ? due + overshoot : now;
    }
    starts.push_back(t);
    return starts;
}

double Rate(const std::vector<Clock::time_point>& starts) {
    return double(starts.size() - 1) / std::chrono::duration<double>(starts.back() - starts.front()).count();
}
} // namespace

TEST(FrameSchedule, LateWakingSleepsDoNotSlowTheRateWhenTheWorkFits) {
    struct Case {
        Clock::duration work, overshoot;
    };
    const Case cases[] = {{5ms, 0ms}, {5ms, 1ms}, {12ms, 3ms}, {1ms, 300us}};
    for (const Case& c : cases) {
        const double overshootMs = std::chrono::duration<double, std::milli>(c.overshoot).count();
        SCOPED_TRACE(testing::Message() << "overshoot " << overshootMs << " ms");
        EXPECT_NEAR(Rate(RunFrames(600, c.work, c.overshoot)), 60.0, 0.05);
    }
}

TEST(FrameSchedule, AFrameLateByLessThanAPeriodKeepsTheGridAndALongStallStartsANewOne) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    // Frame 3 runs 25 ms: frame 4 starts at once and frame 5 is back on the grid.
    auto starts = RunFrames(8, 2ms, 0ms, 60, 3, 25ms);
    EXPECT_EQ(starts[4], starts[3] + 25ms);
    EXPECT_EQ(starts[5], starts[0] + 5 * period);
    // A 200 ms stall is not made up with a burst of frames: after it they come a period apart.
    starts = RunFrames(8, 2ms, 0ms, 60, 3, 200ms);
    EXPECT_EQ(starts[4], starts[3] + 200ms);
    EXPECT_EQ(starts[5], starts[4] + period);
    EXPECT_EQ(starts[6], starts[4] + 2 * period);
}

TEST(FrameSchedule, ANewRateStartsItsGridFromTheFrameThatAskedForIt) {
    FrameSchedule schedule;
    Clock::time_point t{};
    t = schedule.Next(t, t + 1ms, 60);
    Clock::time_point at30 = t + 1ms;
    EXPECT_EQ(schedule.Next(t, at30, 30),
              t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30)));
}
