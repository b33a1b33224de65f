/*
 * Runs timer streams in a headless runtime and checks when they tick, which value a tick carries
 * and how they end. A test builds an Observable, subscribes callbacks that mostly write to a Sink,
 * then advances the runtime, as ticks come while frames run. A stream that reaches its Take limit
 * or loses the object it is bound to calls its completion callback; a disposed one does not. Ended
 * streams give their slots back for later ones, which the tests on disposing and on subscribing
 * inside callbacks rely on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/timers/Observable.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Collects what a stream sends: the values, the game time of each tick and whether it completed.
struct Sink {
    std::vector<int64_t> values;
    std::vector<float> times;
    int completed = 0;
    // The callback holds this Sink's address, so the Sink must neither move nor go away while its
    // stream can still tick.
    std::function<void(int64_t)> Next() {
        return [this](int64_t v) {
            values.push_back(v);
            times.push_back(Time::time());
        };
    }
    std::function<void()> Done() {
        return [this] { ++completed; };
    }
};

// Subscribes in Awake, before OnEnable has run, as game code often does.
struct AwakeSubscriber : Component {
    Sink sink;
    void Awake() override {
        Observable::Interval(0.1f).TakeUntilDisable(this).Subscribe(sink.Next(), sink.Done());
    }
};

struct Plain : Component {};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Timers");
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(TimerTest, TimersMadeDuringPlayWithRefsInTheirCallbacksAllocateNothing) {
    auto* owner = GameObject::Create("Owner")->AddComponent<Plain>();
    Ref<Plain> held(owner);
    std::vector<int> counts;
    // Room is made before counting starts, so the five push_backs inside the counted block need no
    // heap.
    counts.reserve(8);
    int fired = 0;
    {
        AllocationCount count;
        // State kept in the callback itself carries from tick to tick.
        Observable::Interval(0.1f).Take(5).TakeUntilDisable(owner).Subscribe(
            [held, &counts, n = 0](int64_t) mutable {
                // The count n lives in the stored callback, so 1 to 5 comes out only if the same
                // copy is called at each tick.
                if (held) counts.push_back(++n);
            });
        // The tick adds 1 and the completion adds 10, so a total of 11 means that each ran once.
        Observable::Timer(0.2f).Subscribe([held, &fired](int64_t) { fired += held ? 1 : 0; },
                                          [held, &fired] {
                                              if (held) fired += 10;
                                          });
        rt->RunFor(1.f);
        EXPECT_EQ(count.allocations(), 0);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(fired, 11);
}

TEST_F(TimerTest, TimerFiresOnceOnTheFirstFrameAtOrAfterItsTime) {
    Sink s;
    Observable::Timer(1.f).Subscribe(s.Next(), s.Done());
    // At 60 frames a second, 59 frames come to about 0.983 s, just short of the timer's second.
    rt->RunFrames(59);
    EXPECT_TRUE(s.values.empty());
    rt->RunFor(2.f);
    ASSERT_EQ(s.values, (std::vector<int64_t>{0}));
    // The small allowance covers rounding in the summed frame times, which may land a hair under
    // 1.
    EXPECT_GE(s.times[0] + 1e-5f, 1.f);
    EXPECT_LT(s.times[0], 1.f + 1.f / 60);
    EXPECT_EQ(s.completed, 1);
    EXPECT_EQ(rt->Timers().ActiveCount(), 0u);
}

TEST_F(TimerTest, IntervalTicksEveryPeriodAndTakeLimitsIt) {
    struct Case {
        const char* name;
        float period;
        // A negative value leaves the stream unlimited; 0 is a real limit, which completes without
        // a tick.
        int64_t take;
        float runFor;
        size_t ticks;
        int completed;
    };
    // A stream ticks at most once a frame: a period of 0.001 s would fit about 166 times into ten
    // frames, yet 10 ticks are expected. Otherwise whole periods count, so 5 s holds two of 2 s.
    const Case cases[] = {
        {"every 2 s for 5 s", 2.f, -1, 5.f, 2, 0},
        {"every 0.25 s for 1.1 s", 0.25f, -1, 1.1f, 4, 0},
        {"take 3 of every 0.1 s", 0.1f, 3, 2.f, 3, 1},
        {"take 0", 0.1f, 0, 1.f, 0, 1},
        {"shorter than a frame", 0.001f, -1, 10.f / 60, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Subscribe is given no runtime, so the stream has to land in this newest one and not in
        // the fixture's.
        auto local = MakeTestRuntime();
        Sink s;
        Observable o = Observable::Interval(c.period);
        // Take changes the stream it is called on, so its result can be dropped here.
        if (c.take >= 0) o.Take(c.take);
        o.Subscribe(s.Next(), s.Done());
        local->RunFor(c.runFor);
        EXPECT_EQ(s.values.size(), c.ticks);
        for (size_t i = 0; i < s.values.size(); ++i)
            EXPECT_EQ(s.values[i], static_cast<int64_t>(i));
        EXPECT_EQ(s.completed, c.completed);
    }
}

TEST_F(TimerTest, FrameTimersFollowScaledGameTime) {
    Sink s;
    Observable::Interval(0.5f).Subscribe(s.Next());
    Time::SetTimeScale(0);
    rt->RunFrames(120);
    EXPECT_TRUE(s.values.empty());
    Time::SetTimeScale(2);
    // At double speed 30 frames make one second of game time, which holds two periods of 0.5 s.
    rt->RunFrames(30);
    EXPECT_EQ(s.values.size(), 2u);
}

TEST_F(TimerTest, TakeUntilDisableEndsWhenTheComponentIsDisabled) {
    struct Case {
        const char* name;
        void (*act)(Component& c);
    };
    const Case cases[] = {
        {"disabled", [](Component& c) { c.SetEnabled(false); }},
        {"disabled and enabled again before the tick",
         [](Component& c) {
             // By the next tick the component is enabled again, so a check of its present state
             // alone would miss the disable.
             c.SetEnabled(false);
             c.SetEnabled(true);
         }},
        {"object deactivated", [](Component& c) { c.gameObject().SetActive(false); }},
        {"object destroyed", [](Component& c) { Objects::DestroyImmediate(&c.gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* comp = GameObject::Create("Bound")->AddComponent<Plain>();
        Sink s;
        // The cases share one runtime, so each stream must end before its Sink goes out of scope
        // at the end of the pass.
        Observable::EveryUpdate().TakeUntilDisable(comp).Subscribe(s.Next(), s.Done());
        rt->RunFrames(2);
        ASSERT_EQ(s.values.size(), 2u);
        c.act(*comp);
        rt->RunFrames(3);
        EXPECT_EQ(s.values.size(), 2u);
        EXPECT_EQ(s.completed, 1);
    }
}

TEST_F(TimerTest, TakeUntilDisableSubscribedInAwakeRunsUntilTheDisable) {
    // AddComponent runs Awake while the component is not yet enabled; that state must not be taken
    // for a disable, or the stream would end before its first tick.
    auto* sub = GameObject::Create("Early")->AddComponent<AwakeSubscriber>();
    rt->RunFor(0.5f);
    EXPECT_EQ(sub->sink.values.size(), 5u);
    sub->SetEnabled(false);
    rt->RunFor(0.5f);
    EXPECT_EQ(sub->sink.values.size(), 5u);
    EXPECT_EQ(sub->sink.completed, 1);
}

TEST_F(TimerTest, TakeUntilDestroyEndsWithTheObjectAtTheEndOfItsFrame) {
    auto* go = GameObject::Create("Doomed");
    auto* comp = go->AddComponent<Plain>();
    Sink byObject, byComponent;
    Observable::EveryUpdate().TakeUntilDestroy(go).Subscribe(byObject.Next(), byObject.Done());
    Observable::EveryUpdate().TakeUntilDestroy(comp).Subscribe(byComponent.Next(), byComponent.Done());
    rt->Frame();
    go->SetActive(false);
    rt->Frame();
    EXPECT_EQ(byObject.values.size(), 2u) << "deactivating is not destroying";
    // Destroy waits for the end of the frame, so the first of the next three frames still ticks
    // and brings the count from 2 to 3.
    Objects::Destroy(go);
    rt->RunFrames(3);
    EXPECT_EQ(byObject.values.size(), 3u) << "the object lives to the end of the frame it was destroyed in";
    EXPECT_EQ(byComponent.values.size(), 3u);
    EXPECT_EQ(byObject.completed + byComponent.completed, 2);
}

TEST_F(TimerTest, DisposeStopsATimerWithoutCompletingIt) {
    Sink s;
    Subscription sub = Observable::Interval(0.1f).Subscribe(s.Next(), s.Done());
    // Copies stand for the same stream: disposing this one has to show in the other as well.
    Subscription copy = sub;
    rt->RunFor(0.25f);
    ASSERT_EQ(s.values.size(), 2u);
    EXPECT_FALSE(sub.IsDisposed());
    copy.Dispose();
    EXPECT_TRUE(sub.IsDisposed());
    rt->RunFor(1.f);
    EXPECT_EQ(s.values.size(), 2u);
    EXPECT_EQ(s.completed, 0);
    // Disposing a second time, or disposing a subscription that never had a stream, must do
    // nothing.
    sub.Dispose();
    Subscription().Dispose();

    // A later timer reusing the slot is not reached through the old subscription.
    Sink later;
    Observable::EveryUpdate().Subscribe(later.Next());
    sub.Dispose();
    rt->Frame();
    EXPECT_EQ(later.values.size(), 1u);
}

TEST_F(TimerTest, DisposingInsideItsOwnCallbackIsSafe) {
    Subscription sub;
    auto state = std::make_shared<std::vector<std::string>>();
    Sink next;
    // Captured by reference because sub gets its value only once Subscribe has returned; the
    // callback first runs in a later frame, when it is set.
    sub = Observable::EveryUpdate().Subscribe([&sub, &next, state](int64_t) {
        sub.Dispose();
        // The callback's own captures must outlive the dispose it just did.
        state->push_back("after dispose");
        Observable::EveryUpdate().Take(2).Subscribe(next.Next());
    });
    // Frame 1 runs the callback, frames 2 and 3 give the inner stream its two ticks, and frame 4
    // would show any tick too many.
    rt->RunFrames(4);
    EXPECT_EQ(*state, (std::vector<std::string>{"after dispose"}));
    EXPECT_EQ(next.values.size(), 2u);
    EXPECT_EQ(rt->Timers().ActiveCount(), 0u);
}

TEST_F(TimerTest, AStreamSubscribedInACallbackStartsNextFrameEvenInAFreedSlotAhead) {
    // Frees slot 0, so the stream subscribed from slot 1's callback reuses a slot the walk has
    // already passed, and a second free slot ahead of the walk takes the next one.
    Observable::EveryUpdate().Take(1).Subscribe([](int64_t) {});
    Subscription ahead;
    std::vector<int64_t> seen;
    Observable::EveryUpdate().Take(1).Subscribe([&](int64_t) {
        ahead.Dispose();
        Observable::EveryUpdate().Subscribe([&](int64_t frame) { seen.push_back(frame); });
        Observable::EveryUpdate().Subscribe([&](int64_t frame) { seen.push_back(frame); });
    });
    // Third to subscribe, so it sits in the slot after the running callback, which frees it before
    // the walk gets there.
    ahead = Observable::EveryUpdate().Subscribe([](int64_t) {});
    rt->Frame();
    EXPECT_TRUE(seen.empty()) << "streams subscribed during a tick wait for the next one";
    rt->Frame();
    // Both streams first tick in the second frame and send its number, hence 2 twice.
    EXPECT_EQ(seen, (std::vector<int64_t>{2, 2}));
}

TEST_F(TimerTest, PhysicsTimersTickPerFixedStep) {
    struct Case {
        const char* name;
        Observable stream;
        size_t ticks;
    };
    // The streams are built before the runtime they will run in; it is Subscribe that ties them to
    // one. Sixty frames make one second, or 50 steps of 0.02 s, and a period shorter than a step
    // still ticks once per step.
    Case cases[] = {
        {"every fixed update", Observable::EveryFixedUpdate(), 50},
        {"interval of one step", Observable::Interval(0.02f, TimerSchedule::Physics), 50},
        {"interval of two steps", Observable::Interval(0.04f, TimerSchedule::Physics), 25},
        {"shorter than a step", Observable::Interval(0.005f, TimerSchedule::Physics), 50},
        {"timer", Observable::Timer(0.5f, TimerSchedule::Physics), 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto local = MakeTestRuntime();
        Sink s;
        // Turns false for good at the first tick outside a fixed step. It would also stay true
        // with no ticks at all, which the count check rules out.
        bool inStep = true;
        c.stream.Subscribe([&](int64_t v) {
            inStep = inStep && Time::inFixedTimeStep();
            s.values.push_back(v);
        });
        local->RunFrames(60);
        EXPECT_EQ(s.values.size(), c.ticks);
        EXPECT_TRUE(inStep);
        if (!s.values.empty()) {
            // Physics streams number their ticks from 0, so 25 ticks end at 24; EveryFixedUpdate
            // does so too, unlike EveryUpdate, which sends the frame count.
            EXPECT_EQ(s.values.back(), static_cast<int64_t>(s.values.size() - 1));
        }
    }
}

TEST_F(TimerTest, EveryUpdateSendsTheFrameCount) {
    Sink s;
    // Two frames pass first, so that a frame count starting at 3 can be told from a tick index
    // starting at 0.
    rt->RunFrames(2);
    Observable::EveryUpdate().Take(3).Subscribe(s.Next(), s.Done());
    rt->RunFrames(5);
    EXPECT_EQ(s.values, (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(s.completed, 1);
}

} // namespace
