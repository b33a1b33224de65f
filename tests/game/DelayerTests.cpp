/*
 * Steps a headless runtime through game time and counts how often scheduled callbacks run, for
 * one-shot delays and for ripple timers. The fixture builds a new runtime and scene for each test;
 * the test then schedules callbacks that capture its local counters by reference, advances the
 * clock and compares the counts. Cancellation is watched in two ways: the callback stays silent,
 * and the handle appears in or leaves the list of marks that Delayer exposes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/util/Delayer.h"
#include "game/util/RippleUtils.h"
#include "tests/engine/TestRuntime.h"

using Orvo::Utility::Delayer;
using Orvo::Utility::RippleUtils;

namespace {

bool IsMarked(int handle) {
    const auto& marks = Delayer::CancelledDelays();
    return std::find(marks.begin(), marks.end(), handle) != marks.end();
}

class DelayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        Engine::SceneManager::CreateScene("Test");
    }
    // Runs frames one by one until `done`, at most `limit`; false when it never happened.
    template <class F> bool FrameUntil(F done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i)
            rt->Frame();
        return done();
    }
    std::unique_ptr<Engine::Runtime> rt;
};

TEST_F(DelayerTest, ADelayRunsOnceOnTheFirstFrameAtOrAfterItsEndTime) {
    // The clock is moved well past 0.5 first, so a delay that compared it with the bare duration,
    // not with start plus duration, would fire too early and fail the check on firedAt.
    rt->RunFor(10.f);
    const double start = Engine::Time::time();
    const double end = start + 0.5;
    int calls = 0;
    double firedAt = -1;
    Delayer::Delay(0.5f, [&] {
        ++calls;
        firedAt = Engine::Time::time();
    });
    EXPECT_EQ(calls, 0);

    // Ends up as the time of the frame before the one that fired, which brackets the end time:
    // previousFrame < end <= firedAt. The loop gives up one second after the end if nothing fires.
    double previousFrame = Engine::Time::time();
    while (calls == 0 && Engine::Time::time() < end + 1) {
        previousFrame = Engine::Time::time();
        rt->Frame();
    }
    ASSERT_EQ(calls, 1);
    EXPECT_GE(firedAt, end);
    EXPECT_LT(previousFrame, end) << "it waited a frame longer than needed";
    rt->RunFor(2.f);
    EXPECT_EQ(calls, 1);
}

TEST_F(DelayerTest, ADurationOfZeroOrLessRunsTheActionBeforeDelayReturns) {
    for (float duration : {0.f, -1.f}) {
        int calls = 0;
        Delayer::Delay(duration, [&] { ++calls; });
        // No frame has run yet, so the call must have come from inside Delay. The three frames
        // after it show that the action was not queued as well.
        EXPECT_EQ(calls, 1) << duration;
        rt->RunFrames(3);
        EXPECT_EQ(calls, 1) << duration;
    }
    // An empty action is allowed either way.
    Delayer::Delay(0.f, nullptr);
    Delayer::Delay(0.1f, nullptr);
    rt->RunFor(0.5f);
}

TEST_F(DelayerTest, CancellingBeforeTheDelayIsDueSkipsTheActionAndClearsTheMark) {
    int cancelledCalls = 0, otherCalls = 0;
    int cancelled = Delayer::Delay(0.5f, [&] { ++cancelledCalls; });
    // Due at the same time as the cancelled delay, so it shows that a mark picks its delay by
    // handle and not by time.
    Delayer::Delay(0.5f, [&] { ++otherCalls; });
    Delayer::CancelDelay(cancelled);
    // The second cancel must not leave a second mark: the due delay has to clear everything, or
    // IsMarked would still be true at the end.
    Delayer::CancelDelay(cancelled);
    EXPECT_TRUE(IsMarked(cancelled));
    rt->RunFor(1.f);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_FALSE(IsMarked(cancelled));
}

TEST_F(DelayerTest, CancellingAfterTheDelayHasRunLeavesAMarkAndTheHandleIsNeverIssuedAgain) {
    Engine::Random::InitState(2024);
    int calls = 0;
    // Runs at once, so no pending delay is left that could use up the mark set below.
    int fired = Delayer::Delay(0.f, [&] { ++calls; });
    ASSERT_EQ(calls, 1);
    Delayer::CancelDelay(fired);
    rt->RunFor(1.f);
    EXPECT_TRUE(IsMarked(fired));

    // The same seed would draw the same handle again; the mark makes Delay draw another.
    Engine::Random::InitState(2024);
    int next = Delayer::Delay(0.f, [&] { ++calls; });
    EXPECT_NE(next, fired);
    EXPECT_EQ(calls, 2) << "a marked handle that is skipped on issue does not cancel the new delay";
    EXPECT_TRUE(IsMarked(fired));
}

TEST_F(DelayerTest, APausedGameHoldsItsDelays) {
    int calls = 0;
    Delayer::Delay(0.5f, [&] { ++calls; });
    Engine::Time::SetTimeScale(0.f);
    // Frames pass but game time stands still, so the delay stays 0.5 s away until the scale
    // returns; 0.6 s then covers it.
    rt->RunFrames(120);
    EXPECT_EQ(calls, 0);
    Engine::Time::SetTimeScale(1.f);
    rt->RunFor(0.6f);
    EXPECT_EQ(calls, 1);
}

TEST_F(DelayerTest, AFailingActionIsLoggedAndDoesNotStopOtherDelays) {
    int calls = 0;
    // Scheduled first and due together with the counting delay, so an exception that ended the
    // whole pass would leave calls at 0.
    Delayer::Delay(0.25f, [] { throw std::runtime_error("panel missing"); });
    Delayer::Delay(0.25f, [&] { ++calls; });
    rt->RunFor(0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Engine::Log::Contains("panel missing"));

    // The delay runs on its own even when it is due at once: its failure does not reach the caller.
    Engine::Log::Clear();
    EXPECT_NO_THROW(Delayer::Delay(0.f, [] { throw std::runtime_error("due at once"); }));
    EXPECT_TRUE(Engine::Log::Contains("due at once"));
}

TEST_F(DelayerTest, RippleTimersRunOnceOrRepeatUntilDisposed) {
    int once = 0, repeated = 0, dropped = 0;
    RippleUtils::Delay(1.f, [&] { ++once; });
    auto interval = RippleUtils::Interval(2.f, [&] { ++repeated; });
    auto early = RippleUtils::Delay(1.f, [&] { ++dropped; });
    rt->RunFor(0.5f);
    early.Dispose();
    rt->RunFor(4.5f);
    interval.Dispose();
    // The run has covered 5 s in all: the interval ticked at about 2 and 4, and stopping midway to
    // 6 keeps frame rounding from changing the count.
    EXPECT_EQ(repeated, 2);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(dropped, 0);
    rt->RunFor(4.f);
    EXPECT_EQ(repeated, 2);
    EXPECT_EQ(once, 1);
}

TEST_F(DelayerTest, RippleTimersBoundToAnObjectEndWhenItIsDestroyed) {
    auto* owner = Engine::GameObject::Create("Owner");
    int delayed = 0, repeated = 0, unbound = 0;
    RippleUtils::Delay(
        1.f, [&] { ++delayed; }, owner);
    RippleUtils::Interval(
        0.5f, [&] { ++repeated; }, owner);
    RippleUtils::Interval(0.5f, [&] { ++unbound; });
    // At 0.75 s the bound interval has ticked once, at about 0.5, and the bound delay is still
    // pending, so the destroy meets both states.
    rt->RunFor(0.75f);
    EXPECT_EQ(repeated, 1);
    Engine::Objects::Destroy(owner);
    rt->RunFor(2.f);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(repeated, 1);
    // Ticks at about 0.5, 1, 1.5, 2 and 2.5 within 2.75 s, which proves that timers kept running
    // after the owner went.
    EXPECT_GE(unbound, 5);
}

} // namespace
