/*
 * Runs the engine frame by frame and checks what game code reads through the static Input calls:
 * buttons, touches and the pointer. Events reach the InputSystem either from a ScriptedInput,
 * keyed by frame number, or as platform events pushed before the frame that should see them. Each
 * reading describes the latest frame run, so tests step the runtime first and query afterwards.
 * The tests further down need no input system: they parse JSON scripts and check their limits,
 * then cover the dampening formula and the screen size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FileError.h"
#include "engine/core/Screen.h"
#include "engine/input/Dampening.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = MakeTestRuntime();
        // The runtime owns the system; input is a plain pointer that is valid only as long as rt
        // lives.
        input = rt->AddSystem(std::make_unique<InputSystem>());
    }
    // Runs frames up to and including `frame` (Time::frameCount() counts from 1).
    void RunTo(int64_t frame) {
        // Does nothing when the frame has already been reached, so calls within a test must go in
        // ascending order.
        while (rt->Clock().frameCount < frame)
            rt->Frame();
    }
    std::unique_ptr<Runtime> rt;
    InputSystem* input = nullptr;
};

// The pointer state expected on one frame; held is false on the release frame although the touch
// still counts.
struct PointerFrame {
    bool down, held, up;
    int touches;
};

} // namespace

TEST_F(InputTest, APressFromTheScriptIsDownOnItsFrameHeldBetweenAndUpOnTheReleaseFrame) {
    input->SetScript(ScriptedInput().Press(10, {540, 900}).Release(14, {560, 950}));
    // Frame 12 is not listed but still runs on the way to 13. On frame 14 the touch count stays 1,
    // so that game code can see the touch end.
    const std::vector<std::pair<int64_t, PointerFrame>> expected = {
        {9, {false, false, false, 0}}, {10, {true, true, false, 1}},  {11, {false, true, false, 1}},
        {13, {false, true, false, 1}}, {14, {false, false, true, 1}}, {15, {false, false, false, 0}},
    };
    for (auto& [frame, want] : expected) {
        RunTo(frame);
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(Input::GetMouseButtonDown(0), want.down);
        EXPECT_EQ(Input::GetMouseButton(0), want.held);
        EXPECT_EQ(Input::GetMouseButtonUp(0), want.up);
        EXPECT_EQ(Input::touchCount(), want.touches);
    }
}

TEST_F(InputTest, AScriptRebuiltEveryFrameThroughSwapScriptDrivesTheFingerWithoutAllocating) {
    // As the autopilot steers: one event for the coming frame; the script handed back is cleared
    // and the next one is built in its room.
    ScriptedInput frame;
    auto step = [&](bool press, float x) {
        // rt->Frame() moves the counter on by one, so the event is stamped with the frame about to
        // run.
        const int64_t next = rt->Clock().frameCount + 1;
        frame.Clear();
        if (press)
            frame.Press(next, {x, 500});
        else
            frame.Move(next, {x, 500});
        // The two scripts change places, so the storage in use last frame comes back in frame and
        // is cleared by the next step.
        input->SwapScript(frame);
        rt->Frame();
    };
    // The press and the first move happen before counting starts, so storage the scripts need on
    // first use is not held against the loop.
    step(true, 100);
    step(false, 110);
    ASSERT_EQ(Input::touchCount(), 1);
    {
        AllocationCount count;
        for (int i = 2; i < 40; ++i) {
            step(false, 100 + 10 * static_cast<float>(i));
            ASSERT_EQ(Input::touchCount(), 1);
            // Exact comparison is fine because the position is passed through unchanged: i = 2
            // sends 120 and must read 120.
            EXPECT_EQ(Input::GetTouch(0).position.x, 100 + 10 * static_cast<float>(i));
        }
        EXPECT_EQ(count.allocations(), 0);
    }
    // One event, not forty: each swap replaces the script and does not add to it.
    EXPECT_EQ(input->script().events().size(), 1u);
}

TEST_F(InputTest, TouchPhasesAndPositionsFollowTheFinger) {
    input->SetScript(ScriptedInput().Press(3, {100, 200}).Move(5, {130, 240}).Release(7, {150, 260}));
    struct Case {
        int64_t frame;
        TouchPhase phase;
        glm::vec2 position, delta;
    };
    // Each delta is measured from the previous frame. Frame 5 gives 130-100 = 30 and 240-200 = 40.
    // The release on frame 7 also moves the finger, by 20 and 20, but its phase is Ended and not
    // Moved.
    const Case cases[] = {
        {3, TouchPhase::Began, {100, 200}, {0, 0}},   {4, TouchPhase::Stationary, {100, 200}, {0, 0}},
        {5, TouchPhase::Moved, {130, 240}, {30, 40}}, {6, TouchPhase::Stationary, {130, 240}, {0, 0}},
        {7, TouchPhase::Ended, {150, 260}, {20, 20}},
    };
    for (const Case& c : cases) {
        RunTo(c.frame);
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        ASSERT_EQ(Input::touchCount(), 1);
        Touch t = Input::GetTouch(0);
        EXPECT_EQ(t.fingerId, 0);
        EXPECT_EQ(t.phase, c.phase);
        EXPECT_EQ(t.position, c.position);
        EXPECT_EQ(t.deltaPosition, c.delta);
        EXPECT_EQ(Input::mousePosition(), glm::vec3(c.position, 0)) << "the pointer follows finger 0";
    }
    // The only touch has index 0, so index 1 is already past the end and must throw.
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
}

TEST_F(InputTest, TouchDeltasOfADragAddUpToTheDragDistance) {
    const glm::vec2 from{200, 300}, to{700, 1500};
    // The drag has 30 steps, each of 500/30 in x and 1200/30 = 40 in y. The press on frame 5 has
    // no delta, frames 6 to 34 are the 29 moves, and the release on frame 35 makes the last step.
    input->SetScript(ScriptedInput().Drag(5, 35, from, to));
    glm::vec2 sum{0};
    int movedFrames = 0;
    for (int64_t f = 1; f <= 40; ++f) {
        rt->Frame();
        // No finger is down on frames 1 to 4 and 36 to 40.
        if (Input::touchCount() == 0) continue;
        Touch t = Input::GetTouch(0);
        sum += t.deltaPosition;
        if (t.phase == TouchPhase::Moved) ++movedFrames;
        if (f == 5) {
            EXPECT_EQ(t.phase, TouchPhase::Began);
        }
        if (f == 35) {
            EXPECT_EQ(t.phase, TouchPhase::Ended);
            EXPECT_EQ(t.position, to);
        }
    }
    // The sum of many rounded float steps may miss the distance slightly, hence the tolerance.
    EXPECT_NEAR(sum.x, to.x - from.x, 1e-3f);
    EXPECT_NEAR(sum.y, to.y - from.y, 1e-3f);
    EXPECT_EQ(movedFrames, 29) << "every frame strictly between press and release moves the finger";
}

TEST_F(InputTest, ATapWithinOneFrameStillShowsADownFrameAndThenAnUpFrame) {
    // Both events carry frame 4, yet the release must show only on frame 5; otherwise code that
    // polls once per frame could miss the tap. The touch is gone on frame 6.
    input->SetScript(ScriptedInput().Press(4, {10, 10}).Release(4, {10, 10}));
    RunTo(4);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    RunTo(5);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    RunTo(6);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, StartedOverUIIsDecidedWhereTheTouchBegan) {
    std::vector<glm::vec2> asked;
    // Records each question as well as answering it, so the test can check how often and where the
    // system asked.
    input->SetPointerOverUIQuery([&](glm::vec2 p) {
        asked.push_back(p);
        return p.y > 1700; // a HUD strip along the top of the screen
    });
    input->SetScript(
        ScriptedInput()
            .Drag(2, 12, {540, 1800}, {540, 600}, 0)   // starts on the HUD, slides onto the water
            .Drag(3, 12, {300, 400}, {300, 1800}, 1)); // starts on the water, slides onto the HUD
    // Both drags release on frame 12, so the loop stops at 11 while the two fingers are still
    // down.
    for (int64_t f = 2; f <= 11; ++f) {
        RunTo(f);
        // On frame 2 only finger 0 has started; finger 1 joins on frame 3.
        if (f < 3) continue;
        ASSERT_EQ(Input::touchCount(), 2);
        EXPECT_TRUE(Input::GetTouch(0).startedOverUI);
        EXPECT_FALSE(Input::GetTouch(1).startedOverUI);
    }
    // Finger 0 began at y = 1800, above the 1700 limit, and finger 1 at 400, below it. Both cross
    // the limit later, and neither crossing may lead to another question or change the flag.
    EXPECT_EQ(asked, (std::vector<glm::vec2>{{540, 1800}, {300, 400}}))
        << "asked once per touch, at its start";
}

TEST_F(InputTest, TheMouseIsFingerZeroAndOtherButtonsAreNotTouches) {
    input->PushPlatformEvent(PlatformEvent::MouseMove({50, 60}));
    rt->Frame();
    EXPECT_EQ(Input::mousePosition(), glm::vec3(50, 60, 0));
    EXPECT_EQ(Input::touchCount(), 0) << "hovering is not touching";

    input->PushPlatformEvent(PlatformEvent::MouseDown(0, {70, 80}));
    rt->Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

    // Both events are queued before a single frame, which has to apply them together.
    input->PushPlatformEvent(PlatformEvent::MouseMove({90, 120}));
    input->PushPlatformEvent(PlatformEvent::MouseDown(1, {90, 120}));
    rt->Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // Measured from the press at (70, 80), so 90-70 = 20 and 120-80 = 40.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(20, 40));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::touchCount(), 1) << "the right button does not touch";

    input->PushPlatformEvent(PlatformEvent::MouseUp(0, {90, 120}));
    input->PushPlatformEvent(PlatformEvent::MouseUp(1, {90, 120}));
    rt->Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // The ended touch is reported for one frame only, so another frame is needed before the count
    // drops to 0.
    rt->Frame();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, PlatformFingersAreSeparateTouchesAndACancelReleasesThePointer) {
    // Fingers 0 and 1 go down in the same frame, and the pointer follows finger 0 alone.
    input->PushPlatformEvent(PlatformEvent::FingerDown(0, {100, 100}));
    input->PushPlatformEvent(PlatformEvent::FingerDown(1, {900, 100}));
    rt->Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::mousePosition(), glm::vec3(100, 100, 0))
        << "the second finger does not move the pointer";

    input->PushPlatformEvent(PlatformEvent::FingerMotion(1, {850, 150}));
    input->PushPlatformEvent(PlatformEvent::FingerCancel(0));
    rt->Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // A cancelled finger keeps its entry for this frame with its own phase, while the mouse button
    // sees an ordinary release.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    rt->Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // The remaining finger has moved from index 1 to index 0 but kept its id, so code that follows
    // a finger must go by fingerId and not by index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, AScriptFileGivesTheSameEventsAsOneBuiltInCode) {
    const std::string path = ::testing::TempDir() + "tidewick_input_script.json";
    {
        std::ofstream out(path);
        out << R"({"events": [
            {"frame": 10, "kind": "press", "x": 540, "y": 900},
            {"frame": 12, "kind": "move", "x": 550, "y": 910},
            {"frame": 14, "kind": "release", "x": 560, "y": 920},
            {"frame": 20, "kind": "drag", "x": 0, "y": 0, "toFrame": 24, "toX": 40, "toY": 80, "finger": 2}
        ]})";
    }
    ScriptedInput loaded = ScriptedInput::Load(path);
    // The file can go at once, since the loaded script is compared only through its own events.
    std::remove(path.c_str());
    ScriptedInput built;
    built.Press(10, {540, 900})
        .Move(12, {550, 910})
        .Release(14, {560, 920})
        .Drag(20, 24, {0, 0}, {40, 80}, 2);
    // The sizes must match before the loop indexes both lists. The first three events name no
    // finger in the file, so they also check that the file's default equals the builder's.
    ASSERT_EQ(loaded.events().size(), built.events().size());
    for (size_t i = 0; i < built.events().size(); ++i) {
        const auto &a = loaded.events()[i], &b = built.events()[i];
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.fingerId, b.fingerId);
        EXPECT_EQ(a.position, b.position);
    }
    // The drag ends last, on frame 24, so its release sets the last frame.
    EXPECT_EQ(loaded.lastFrame(), 24);
}

TEST_F(InputTest, EventsAddedOutOfOrderPlayInFrameOrder) {
    // The release is added before the press; played in that order, the finger would go up before
    // it was down.
    input->SetScript(ScriptedInput().Release(8, {5, 5}).Press(6, {5, 5}));
    RunTo(6);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    RunTo(8);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

// A bad script must fail with a FileError whose text carries the source name and the fragment
// listed for the case.
TEST(InputScriptFile, ABrokenEventNamesTheFileTheEventAndTheField) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    // Several values sit just past a limit or would break a careless conversion. 2147483648 is one
    // above the highest frame, 18446744073709551615 fits only an unsigned 64-bit integer, and
    // 1e300 is a valid double but too large for a float. The drag between the two 64-bit extremes
    // has a length that overflows a signed 64-bit integer, and the one from 0 to 1000000000 would
    // need 1000000001 events.
    const Case cases[] = {
        {R"({"events": [{"frame": 1, "kind": "tap", "x": 0, "y": 0}]})", "events[0]: field 'kind'"},
        {R"({"events": [{"frame": 1, "kind": "press", "x": 0, "y": 0}, {"frame": 2, "kind": "move", "x": 0}]})",
         "events[1]: field 'y'"},
        {R"({"events": [{"frame": 1.5, "kind": "press", "x": 0, "y": 0}]})", "field 'frame'"},
        {R"({"steps": []})", "field 'events'"},
        {R"({"events": [{"frame": -1, "kind": "press", "x": 0, "y": 0}]})", "events[0]: field 'frame'"},
        {R"({"events": [{"frame": 2147483648, "kind": "press", "x": 0, "y": 0}]})", "0 to 2147483647"},
        {R"({"events": [{"frame": 18446744073709551615, "kind": "press", "x": 0, "y": 0}]})",
         "field 'frame'"},
        {R"({"events": [{"frame": 1, "kind": "press", "x": 0, "y": 0, "finger": 32}]})", "field 'finger'"},
        {R"({"events": [{"frame": 1, "kind": "press", "x": 1e300, "y": 0}]})", "field 'x'"},
        {R"({"events": [{"frame": -9223372036854775808, "kind": "drag", "x": 0, "y": 0,
                         "toFrame": 9223372036854775807, "toX": 1, "toY": 1}]})",
         "events[0]: field 'frame'"},
        {R"({"events": [{"frame": 0, "kind": "drag", "x": 0, "y": 0,
                         "toFrame": 1000000000, "toX": 1, "toY": 1}]})",
         "events[0]: field 'toFrame': the script holds more than 1000000 events"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ScriptedInput::FromJson(nlohmann::json::parse(c.json), "autopilot.json");
            // Reached only when parsing succeeds, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "expected a FileError";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("autopilot.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

TEST(InputScriptFile, EventsOutOfOrderAreSortedOnceKeepingTheFileOrderWithinAFrame) {
    // The x values serve as labels for the order. The drag from frame 2 to 4 expands to x = 0, 5
    // and 10. Its last event shares frame 4 with the press (1) and the release (2), which stand
    // earlier in the file and so come first. On frame 9 the release (3) stays ahead of the press
    // (4), which a sort that ignores file order could swap.
    const ScriptedInput script = ScriptedInput::FromJson(nlohmann::json::parse(R"({"events": [
        {"frame": 9, "kind": "release", "x": 3, "y": 0},
        {"frame": 4, "kind": "press", "x": 1, "y": 0},
        {"frame": 9, "kind": "press", "x": 4, "y": 0},
        {"frame": 4, "kind": "release", "x": 2, "y": 0},
        {"frame": 2, "kind": "drag", "x": 0, "y": 0, "toFrame": 4, "toX": 10, "toY": 0}
    ]})"),
                                                         "order.json");
    std::vector<std::pair<int64_t, float>> got;
    for (const ScriptedEvent& e : script.events())
        got.emplace_back(e.frame, e.position.x);
    const std::vector<std::pair<int64_t, float>> want = {{2, 0},  {3, 5}, {4, 1}, {4, 2},
                                                         {4, 10}, {9, 3}, {9, 4}};
    EXPECT_EQ(got, want);
}

TEST(InputScriptFile, AScriptMayFillItsEventBoundButNotPassIt) {
    // A drag makes one event per frame with both ends included, so frames 1 to 1000000 give
    // exactly 1000000 events.
    const std::string drag =
        R"({"frame": 1, "kind": "drag", "x": 0, "y": 0, "toFrame": 1000000, "toX": 1, "toY": 1})";
    const ScriptedInput full =
        ScriptedInput::FromJson(nlohmann::json::parse(R"({"events": [)" + drag + "]}"), "full.json");
    EXPECT_EQ(full.events().size(), ScriptedInput::kMaxEvents);
    EXPECT_EQ(full.lastFrame(), 1000000);
    try {
        // The same drag fills the script, so the single press after it is one event too many.
        ScriptedInput::FromJson(nlohmann::json::parse(R"({"events": [)" + drag +
                                                      R"(, {"frame": 5, "kind": "press", "x": 0, "y": 0}]})"),
                                "over.json");
        ADD_FAILURE() << "expected a FileError";
    } catch (const FileError& e) {
        // The error points at the event that did not fit, the second one, and not at the long drag
        // before it.
        EXPECT_EQ(e.objectPath(), "events[1]");
        EXPECT_NE(std::string(e.what()).find("more than 1000000 events"), std::string::npos) << e.what();
    }
}

TEST(InputWithoutSystem, NothingIsPressedWhenTheEngineHasNoInput) {
    // No InputSystem is added here, so the static calls must give neutral answers; Current() also
    // has to be null after the earlier tests have ended their runtimes.
    auto rt = MakeTestRuntime();
    rt->Frame();
    EXPECT_EQ(InputSystem::Current(), nullptr);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), glm::vec3(0));
}

TEST(InputDampening, FactorMatchesTheExponentialTable) {
    struct Case {
        float damping, dt, expected;
    };
    // The expected values follow 1 - exp(-damping * dt). Both 1 x 1 and 10 x 0.1 have the product
    // 1 and give 0.6321206, while a zero damping or a zero dt gives 0. For 100 x 1 the rest is too
    // small for a float to tell from 1.
    const Case cases[] = {
        {0.f, 0.016f, 0.f},       {5.f, 0.f, 0.f},          {1.f, 1.f, 0.6321206f},
        {10.f, 0.1f, 0.6321206f}, {5.f, 0.02f, 0.0951626f}, {8.f, 1.f / 60.f, 0.1248267f},
        {3.f, 0.5f, 0.7768698f},  {100.f, 1.f, 1.f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DampeningFactor(c.damping, c.dt), c.expected, 1e-6f) << c.damping << " x " << c.dt;
}

TEST(InputDampening, TwoHalfStepsCoverTheSameGroundAsOneWholeStep) {
    for (float damping : {0.5f, 4.f, 12.f})
        for (float dt : {1.f / 30.f, 0.1f}) {
            float half = DampeningFactor(damping, dt / 2);
            // Each half step leaves 1 - half of the distance, so two of them leave that share
            // squared. With damping 4 and dt 0.1, half is about 0.1813 and two steps cover 1 -
            // 0.8187 * 0.8187, about 0.3297, the same as one whole step. This keeps motion
            // independent of the frame rate.
            float twoSteps = 1.f - (1.f - half) * (1.f - half);
            EXPECT_NEAR(twoSteps, DampeningFactor(damping, dt), 1e-6f);
        }
}

TEST(InputScreen, DefaultsToAPortraitPhoneAndTakesTheWindowSize) {
    auto rt = MakeTestRuntime();
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    EXPECT_GT(Screen::dpi(), 0.f);
    Screen::SetSize(0, 0);
    // Sizes are raised to at least 1, so code that divides by the width or height does not divide
    // by zero.
    EXPECT_EQ(Screen::width(), 1) << "a minimised window must not make sizes zero";
    Screen::SetSize(720, 1280);
    {
        // The nested runtime ends with this block, which is what must bring the outer 720 back.
        auto nested = MakeTestRuntime();
        EXPECT_EQ(Screen::width(), 1080) << "every engine starts with its own screen";
    }
    EXPECT_EQ(Screen::width(), 720) << "the outer engine's screen comes back when a nested one ends";
}
