/*
 * Checks when routines resume, how they end, and how calls by name are delayed. A routine started
 * on the Host component runs at once up to its first wait, and the scheduler resumes it from the
 * frame loop after that. The routines report through the host's trace and counters or through
 * pointers to a test's local variables, which must stay alive for as long as the routine can still
 * be resumed. Trace entries are a letter for the place in the frame followed by the frame number,
 * so one comparison checks both order and timing.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Counts the calls of every Host together, because the counter inside a host cannot be read any
// more once the host is destroyed.
int firedAnywhere = 0;

struct Host : Component {
    std::vector<std::string> trace;
    int ticks = 0;
    int fired = 0;
    float firedAt = -1;
    // Off by default, so that the traces of most routines are not mixed with the component's own U
    // and L entries.
    bool traceFrames = false;

    void Update() override {
        if (traceFrames) trace.push_back("U" + std::to_string(Time::frameCount()));
    }
    void LateUpdate() override {
        if (traceFrames) trace.push_back("L" + std::to_string(Time::frameCount()));
    }
    void Fire() {
        ++firedAnywhere;
        ++fired;
        firedAt = Time::time();
    }

    Routine Pulse(int* ended) {
        co_await NextFrame{};
        ++*ended;
    }
    // The array is written before the wait and read after it, so it has to live in the coroutine's
    // frame and not on the stack. That is what makes the frame large. The byte read back is 1, so
    // the counter rises by one.
    Routine BigFrame(int* ended) {
        // More than the pooled frame sizes hold.
        std::array<char, 8192> scratch{};
        scratch[8191] = 1;
        co_await NextFrame{};
        *ended += scratch[8191];
    }
    Routine Seconds(float seconds, float* resumedAt) {
        co_await WaitForSeconds{seconds};
        *resumedAt = Time::time();
    }
    // Has no end of its own. It runs until it is stopped or its object goes away, which makes
    // ticks a measure of how long it lived.
    Routine EveryFrame() {
        for (;;) {
            co_await NextFrame{};
            trace.push_back("N" + std::to_string(Time::frameCount()));
            ++ticks;
        }
    }
    // Marks the entry with + while the object still exists and with - once it is gone. The Ref is
    // what makes that question possible after the destruction.
    Routine EndOfFrame(Ref<GameObject> doomed) {
        for (;;) {
            co_await WaitForEndOfFrame{};
            trace.push_back("E" + std::to_string(Time::frameCount()) + (doomed ? "+" : "-"));
        }
    }
    // The predicate copies the two pointers, so it does not depend on the routine's parameters,
    // only on the variables they point to.
    Routine Until(const bool* flag, int* checks) {
        co_await WaitUntil{[flag, checks] {
            ++*checks;
            return *flag;
        }};
        trace.push_back("ready" + std::to_string(Time::frameCount()));
    }
    Routine FixedSteps() {
        for (;;) {
            co_await WaitForFixedUpdate{};
            EXPECT_TRUE(Time::inFixedTimeStep());
            ++ticks;
        }
    }
    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("snagged on a shopping trolley");
    }
    // Takes a pointer because the handle does not exist until StartRoutine has returned. The first
    // wait gives the caller time to store it. Stopping does not cut the running code short: it
    // goes on to its next wait and is not resumed from there.
    Routine StopsItself(RoutineHandle* self) {
        co_await NextFrame{};
        StopRoutine(*self);
        trace.push_back("stopped");
        co_await NextFrame{};
        trace.push_back("went on");
    }
    // Starts a routine elsewhere that deactivates this one's object before it first waits.
    Routine StartsItsOwnStop(Host* other) {
        co_await NextFrame{};
        // The other routine has no wait, so it runs to its end inside this call. This routine's
        // object is already inactive when the call returns, while its own code is still running.
        other->StartRoutine(other->Deactivate(&gameObject()));
        trace.push_back("after start");
        co_await NextFrame{};
        trace.push_back("went on");
    }
    Routine Deactivate(GameObject* target) {
        target->SetActive(false);
        co_return;
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Invoke finds a method by its registered name. Only Fire is registered, so any other name
        // has nothing to call.
        TypeRegistry::Component<Host>("CoreTestRoutineHost").Method<&Host::Fire>("Fire");
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Routines");
        host = GameObject::Create("Host")->AddComponent<Host>();
    }
    std::unique_ptr<Runtime> rt;
    // Belongs to the scene inside the runtime, so it must not be deleted here.
    Host* host = nullptr;
};

TEST_F(RoutineTest, ARoutineStartedAfterAnotherHasEndedTakesItsFrameWithoutAllocating) {
    int ended = 0;
    // This first routine lets the pool acquire a frame of the right size. Those started in the
    // loop below can then use it again, one after the other, with no new allocation. The count
    // goes from 1 to 1 + 20 = 21.
    host->StartRoutine(host->Pulse(&ended));
    rt->RunFrames(2);
    ASSERT_EQ(ended, 1);
    {
        AllocationCount count;
        for (int i = 0; i < 20; ++i) {
            host->StartRoutine(host->Pulse(&ended));
            rt->Frame();
        }
        rt->Frame();
        EXPECT_EQ(count.allocations(), 0);
    }
    EXPECT_EQ(ended, 21);
    // A frame too big for the pool still runs and ends.
    host->StartRoutine(host->BigFrame(&ended));
    rt->RunFrames(2);
    EXPECT_EQ(ended, 22);
}

TEST_F(RoutineTest, WaitForSecondsResumesOnTheFirstFrameAtOrAfterItsGameTime) {
    struct Case {
        float seconds, scale;
    };
    const Case cases[] = {{0.5f, 1.f}, {0.5f, 2.f}, {0.25f, 0.5f}, {1.f / 60, 1.f}, {0.f, 1.f}, {0.3f, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at scale " + std::to_string(c.scale));
        Time::SetTimeScale(c.scale);
        // Lets a few frames pass at the new scale, so that deltaTime already reflects it when the
        // wait begins.
        rt->RunFrames(3);
        float start = Time::time(), resumedAt = -1;
        int64_t startFrame = Time::frameCount();
        host->StartRoutine(host->Seconds(c.seconds, &resumedAt));
        // The limit of 200 frames keeps a routine that is not resumed from hanging the test.
        while (resumedAt < 0 && Time::frameCount() < startFrame + 200)
            rt->Frame();
        ASSERT_GE(resumedAt, 0.f);
        EXPECT_GE(resumedAt + 1e-5f, start + c.seconds);
        if (c.seconds > Time::deltaTime()) {
            // resumedAt less one frame is the time of the frame before. If that had already
            // reached the due time, the routine should have resumed then. The small margin absorbs
            // rounding in the summed frame times.
            EXPECT_LT(resumedAt - Time::deltaTime(), start + c.seconds - 1e-5f) << "one frame late";
        } else {
            EXPECT_EQ(Time::frameCount(), startFrame + 1)
                << "a wait shorter than a frame ends on the next one";
        }
    }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitForSeconds) {
    // Stays negative until the routine writes the time, so the sign tells whether it has resumed.
    float resumedAt = -1;
    host->StartRoutine(host->Seconds(0.1f, &resumedAt));
    Time::SetTimeScale(0);
    rt->RunFrames(60);
    EXPECT_LT(resumedAt, 0.f);
    Time::SetTimeScale(1);
    rt->RunFrames(6);
    EXPECT_GE(resumedAt, 0.f);
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameFromTheFrameAfter) {
    // Moves the start into frame 1, which makes N2 the first entry: the frame after the start, not
    // the one it was started in.
    rt->Frame();
    host->StartRoutine(host->EveryFrame());
    EXPECT_TRUE(host->trace.empty()) << "it runs at once up to its first wait";
    rt->RunFrames(3);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"N2", "N3", "N4"}));
}

TEST_F(RoutineTest, EndOfFrameComesAfterLateUpdateAndBeforeDeferredDestroys) {
    auto* doomed = GameObject::Create("Doomed");
    host->traceFrames = true;
    host->StartRoutine(host->EndOfFrame(Ref<GameObject>(doomed)));
    rt->Frame();
    // Called between frames, this still waits for the end of the next one. Frame 2 therefore
    // records E2+, and only frame 3 sees the object gone.
    Objects::Destroy(doomed);
    rt->Frame();
    EXPECT_EQ(host->trace, (std::vector<std::string>{"U1", "L1", "E1+", "U2", "L2", "E2+"}));
    rt->Frame();
    EXPECT_EQ(host->trace.back(), "E3-");
}

TEST_F(RoutineTest, WaitUntilTestsOncePerFrameAndResumesTheFrameItHolds) {
    bool ready = false;
    int checks = 0;
    host->StartRoutine(host->Until(&ready, &checks));
    rt->RunFrames(4);
    // One test for each of the four frames and none at the start. The fifth frame brings the fifth
    // test, which succeeds, and after that the predicate is not called again.
    EXPECT_EQ(checks, 4);
    EXPECT_TRUE(host->trace.empty());
    ready = true;
    rt->Frame();
    EXPECT_EQ(host->trace, (std::vector<std::string>{"ready5"}));
    rt->RunFrames(2);
    EXPECT_EQ(checks, 5);
}

TEST_F(RoutineTest, WaitForFixedUpdateResumesEveryFixedStep) {
    host->StartRoutine(host->FixedSteps());
    rt->RunFrames(60);
    // 50 resumes in 60 frames: the routine follows the fixed steps, and some frames have none.
    EXPECT_EQ(host->ticks, 50);
}

TEST_F(RoutineTest, StoppingByHandleEndsTheRoutine) {
    RoutineHandle h = host->StartRoutine(host->EveryFrame());
    ASSERT_TRUE(h);
    rt->RunFrames(2);
    EXPECT_TRUE(rt->Routines().IsRunning(h));
    host->StopRoutine(h);
    EXPECT_FALSE(rt->Routines().IsRunning(h));
    rt->RunFrames(3);
    EXPECT_EQ(host->ticks, 2);

    RoutineHandle self;
    self = host->StartRoutine(host->StopsItself(&self));
    rt->RunFrames(3);
    EXPECT_EQ(host->trace.back(), "stopped");
    EXPECT_FALSE(rt->Routines().IsRunning(self));
    EXPECT_EQ(rt->Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, RoutinesEndWhenTheirObjectIsDeactivatedOrDestroyed) {
    struct Case {
        const char* name;
        void (*end)(GameObject& parent);
    };
    // Each function is given the child that carries the routine. The second one goes up from there
    // to deactivate the parent.
    const Case cases[] = {
        {"deactivated", [](GameObject& p) { p.SetActive(false); }},
        {"parent deactivated", [](GameObject& p) { p.transform().parent()->gameObject().SetActive(false); }},
        {"destroyed", [](GameObject& p) { Objects::Destroy(&p); }},
        {"destroyed at once", [](GameObject& p) { Objects::DestroyImmediate(&p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = GameObject::Create("Parent");
        auto* child = GameObject::Create("Child");
        child->transform().SetParent(&parent->transform());
        auto* h = child->AddComponent<Host>();
        Ref<Host> ref(h);
        RoutineHandle handle = h->StartRoutine(h->EveryFrame());
        rt->RunFrames(2);
        ASSERT_EQ(h->ticks, 2);
        c.end(*child);
        rt->RunFrames(3);
        EXPECT_FALSE(rt->Routines().IsRunning(handle));
        // The last two cases destroy the host, so its counter may only be read in the cases that
        // leave it alive.
        if (ref) {
            EXPECT_EQ(ref->ticks, 2);
            // Turns on both objects, since one case switched off the parent and another the child.
            parent->SetActive(true);
            child->SetActive(true);
            rt->RunFrames(2);
            EXPECT_EQ(ref->ticks, 2) << "a stopped routine stays stopped when the object comes back";
        }
        Objects::DestroyImmediate(parent);
    }
    auto* inactive = GameObject::Create("Inactive");
    inactive->SetActive(false);
    auto* h = inactive->AddComponent<Host>();
    // A refused start returns an empty handle, which tests as false, and leaves a message in the
    // log.
    EXPECT_FALSE(h->StartRoutine(h->EveryFrame()));
    EXPECT_TRUE(Log::Contains("inactive"));
}

TEST_F(RoutineTest, ARoutineThatThrowsIsLoggedAndEndsWhileTheRestGoesOn) {
    host->traceFrames = true;
    RoutineHandle bad = host->StartRoutine(host->Throws());
    host->StartRoutine(host->EveryFrame());
    rt->RunFrames(3);
    EXPECT_TRUE(Log::Contains("snagged on a shopping trolley"));
    EXPECT_TRUE(Log::Contains("Host"));
    EXPECT_FALSE(rt->Routines().IsRunning(bad));
    // Both routines first resume in frame 1, where one throws. The other still gets all three of
    // its ticks, so the exception did not leave the scheduler's round.
    EXPECT_EQ(host->ticks, 3);
    EXPECT_EQ(host->trace.back(), "L3");
}

TEST_F(RoutineTest, ARoutineWhoseObjectIsDeactivatedFromAnInnerRoutineStopsSafely) {
    auto* other = GameObject::Create("Other")->AddComponent<Host>();
    auto* victim = GameObject::Create("Victim")->AddComponent<Host>();
    victim->StartRoutine(victim->StartsItsOwnStop(other));
    // The first frame performs the deactivation. The other two would show "went on" if the routine
    // were still resumed.
    rt->RunFrames(3);
    EXPECT_FALSE(victim->gameObject().activeSelf());
    EXPECT_EQ(victim->trace, (std::vector<std::string>{"after start"}));
    EXPECT_EQ(rt->Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, InvokeCallsARegisteredMethodByNameAfterItsDelay) {
    rt->RunFrames(2);
    float start = Time::time();
    host->Invoke("Fire", 0.5f);
    EXPECT_TRUE(host->IsInvoking("Fire"));
    EXPECT_FALSE(host->IsInvoking("Reel"));
    rt->RunFor(0.45f);
    EXPECT_EQ(host->fired, 0);
    // 0.45 s were short of the delay and 0.65 s are past it. The checks on firedAt then pin the
    // call to the first frame at or after the due time.
    rt->RunFor(0.2f);
    EXPECT_EQ(host->fired, 1);
    EXPECT_GE(host->firedAt + 1e-5f, start + 0.5f);
    EXPECT_LT(host->firedAt - Time::deltaTime(), start + 0.5f);
    EXPECT_FALSE(host->IsInvoking("Fire"));

    host->Invoke("Fire", 0.1f);
    host->CancelInvoke();
    rt->RunFor(0.5f);
    EXPECT_EQ(host->fired, 1);

    // The name is accepted here and fails when the call falls due, which is why a frame runs
    // before the log is read.
    host->Invoke("Reel", 0.f);
    rt->Frame();
    EXPECT_TRUE(Log::Contains("no method named Reel"));

    int firedBefore = firedAnywhere;
    auto* doomed = GameObject::Create("Doomed")->AddComponent<Host>();
    doomed->Invoke("Fire", 0.1f);
    // The object goes at the end of the next frame, before the 0.1 s are over, so the call is
    // still waiting when its target disappears.
    Objects::Destroy(&doomed->gameObject());
    rt->RunFor(0.5f);
    EXPECT_EQ(firedAnywhere, firedBefore) << "a destroyed object's calls are dropped";
}

} // namespace
