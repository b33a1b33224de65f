#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Dampening.h"
#include "engine/input/FingerFilter.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// The engine's own systems over a screen whose top 200 pixels are a HUD strip that blocks
// raycasts (an invisible one), and whose bottom 300 pixels hold a hint that lets them through.
class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeOptions o;
        o.assetRoots = {std::string(TIDEWICK_FIXTURE_DIR) + "/Rig", TIDEWICK_FIXTURE_DIR, TIDEWICK_ASSET_DIR};
        o.defaultSystems = true;
        rt = MakeTestRuntime(o);
        rt->Scenes().LoadNow("TouchUi", LoadSceneMode::Single);
        input = rt->GetSystem<InputSystem>();
        ASSERT_NE(input, nullptr);
    }
    void RunTo(int64_t frame) {
        while (rt->Clock().frameCount < frame)
            rt->Frame();
    }
    std::vector<int> Ids(const std::vector<Touch>& touches) const {
        std::vector<int> ids;
        for (const Touch& t : touches)
            ids.push_back(t.fingerId);
        return ids;
    }

    std::unique_ptr<Runtime> rt;
    InputSystem* input = nullptr;
    FingerFilter filter;
};

} // namespace

TEST_F(TouchTest, TakesEveryFingerButThoseThatBeganOnBlockingUiAndKeepsALiftedOneForItsLastFrame) {
    input->SetScript(ScriptedInput()
                         .Drag(2, 10, {540, 1850}, {540, 900}, 0)   // from the HUD onto the water
                         .Drag(2, 6, {300, 900}, {340, 900}, 1)     // on the water, lifts at frame 6
                         .Drag(3, 10, {700, 100}, {700, 1850}, 2)); // on the hint, onto the HUD
    std::vector<Touch> fingers;
    const std::vector<std::pair<int64_t, std::vector<int>>> expected = {
        {1, {}}, {2, {1}}, {3, {1, 2}}, {5, {1, 2}}, {6, {1, 2}}, {7, {2}}, {10, {2}}, {11, {}},
    };
    for (const auto& [frame, ids] : expected) {
        RunTo(frame);
        SCOPED_TRACE("frame " + std::to_string(frame));
        filter.GetFingers(fingers);
        EXPECT_EQ(Ids(fingers), ids);
        if (frame == 6) {
            ASSERT_EQ(fingers[0].phase, TouchPhase::Ended);
            EXPECT_EQ(fingers[0].deltaPosition, glm::vec2(10, 0)) << "the lifting frame's own movement";
        }
    }
}

TEST_F(TouchTest, ScreenDeltaSumsTheFilteredFingersOfTheFrame) {
    // Finger 0 moves 4 px right per frame, finger 1 (from frame 3) 2 px down; finger 2 drags on
    // the HUD and must not count.
    input->SetScript(ScriptedInput()
                         .Drag(2, 8, {100, 800}, {124, 800}, 0)
                         .Drag(3, 8, {500, 800}, {500, 790}, 1)
                         .Drag(2, 8, {900, 1880}, {300, 1880}, 2));
    const std::vector<std::pair<int64_t, glm::vec2>> expected = {
        {2, {0, 0}},                // fingers show no movement on the frame they come down
        {3, {4, 0}},                // finger 1 has just come down
        {4, {4, -2}}, {8, {4, -2}}, // the lifting frame still moves
        {9, {0, 0}},
    };
    for (const auto& [frame, delta] : expected) {
        RunTo(frame);
        EXPECT_EQ(FingerFilter::GetScreenDelta(filter.GetFingers()), delta) << "frame " << frame;
    }
}

TEST_F(TouchTest, TheMouseIsFingerZeroAndTheOptionsWiden) {
    input->PushPlatformEvent(PlatformEvent::MouseDown(0, {540, 1900}));
    input->PushPlatformEvent(PlatformEvent::FingerDown(3, {200, 600}));
    rt->Frame();
    EXPECT_EQ(Ids(filter.GetFingers()), std::vector<int>{3}) << "the mouse pressed on the HUD";
    filter.ignoreStartedOverUI = false;
    EXPECT_EQ(Ids(filter.GetFingers()), (std::vector<int>{0, 3}));
    struct Case {
        int required;
        size_t passing;
    };
    for (Case c : {Case{0, 2}, Case{1, 0}, Case{2, 2}, Case{3, 0}}) {
        filter.requiredFingerCount = c.required;
        EXPECT_EQ(filter.GetFingers().size(), c.passing) << "required " << c.required;
    }
    filter = FingerFilter{};
    input->PushPlatformEvent(PlatformEvent::MouseMove({560, 1890}));
    rt->Frame();
    filter.ignoreStartedOverUI = false;
    const std::vector<Touch> both = filter.GetFingers();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].deltaPosition, glm::vec2(20, -10)) << "the mouse moving with its button held drags";
}

TEST(TouchWithoutInput, NoFingersAndNoMovement) {
    auto rt = MakeTestRuntime();
    rt->Frame();
    FingerFilter filter;
    EXPECT_TRUE(filter.GetFingers().empty());
    EXPECT_EQ(FingerFilter::GetScreenDelta({}), glm::vec2(0));
}

TEST(TouchDampening, ANegativeDampingLandsAtOnceInsteadOfThrowingPast) {
    for (float damping : {-0.5f, -10.f, -1000.f})
        EXPECT_FLOAT_EQ(DampeningFactor(damping, 0.02f), 1.f) << damping;
}
