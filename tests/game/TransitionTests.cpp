/*
 * Tests the circle that closes over the screen before a level change and opens again after it.
 * CloseTheCircle shrinks the width to 0 over the given seconds and then raises LevelFinish or
 * LevelRestart, depending on its flag; OpenTheCircle widens it again. The fixture boots a game
 * with its menu, waits for the opening movement to end, and listens on the bus with a probe that
 * counts both events and notes when they came.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/UiRaycast.h"
#include "game/ui/LooneyToonsScript.h"
#include "tests/game/MenuHarness.h"

using namespace Orvo::Managers;
using Events::EventListener;

namespace {

// The counts show whether an event came and how often; the times show whether it came at the
// moment of closing. A time of -1 means it has not been heard.
struct EndProbe {
    int finish = 0, restart = 0;
    double finishAt = -1, restartAt = -1;
    void OnFinish(Events::EventArgs*) {
        ++finish;
        finishAt = Engine::Time::time();
    }
    void OnRestart(Events::EventArgs*) {
        ++restart;
        restartAt = Engine::Time::time();
    }
};

class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        transition = game.Menu()->LoadingPanel()->Transition();
        // The start leaves the circle moving, and a test beginning then would measure that
        // movement mixed with its own.
        ASSERT_TRUE(game.RunUntil([&] { return !transition->IsMoving(); }, 120));
        game.Bus()->Register(EventTypes::LevelFinish, EventListener::Of<&EndProbe::OnFinish>(&ends), false);
        game.Bus()->Register(EventTypes::LevelRestart, EventListener::Of<&EndProbe::OnRestart>(&ends), false);
    }
    MenuGame game;
    LooneyToonsScript* transition = nullptr;
    EndProbe ends;
};

} // namespace

TEST_F(TransitionTest, ClosingRaisesTheLevelEventOnceWhenShut) {
    struct Case {
        bool finish;
    };
    for (Case c : {Case{true}, Case{false}}) {
        // The probe keeps counting across both cases, so each case compares against the counts it
        // started with.
        int finishes = ends.finish, restarts = ends.restart;
        double start = Engine::Time::time();
        transition->CloseTheCircle(1, c.finish);
        // Stops 0.1 s short of the one-second close, when the circle must still be partly open and
        // silent. The next run goes on to 1.4 s, past the end.
        game.rt->RunFor(0.9f);
        EXPECT_EQ(ends.finish + ends.restart, finishes + restarts) << "nothing before it has closed";
        EXPECT_GT(transition->CurrentWidth(), 0.f);
        game.rt->RunFor(0.5f);
        EXPECT_EQ(ends.finish, finishes + (c.finish ? 1 : 0));
        EXPECT_EQ(ends.restart, restarts + (c.finish ? 0 : 1));
        EXPECT_NEAR((c.finish ? ends.finishAt : ends.restartAt) - start, 1.0, 0.05);
        EXPECT_FLOAT_EQ(transition->CurrentWidth(), 0.f);
        // The level change reloads the level and opens the circle again.
        ASSERT_TRUE(
            game.RunUntil([&] { return transition->CurrentWidth() == transition->OpenWidth(); }, 600));
    }
}

TEST_F(TransitionTest, OpeningDuringACloseTurnsItBackAndDropsTheLevelChange) {
    float open = transition->OpenWidth();
    transition->CloseTheCircle(1, true);
    game.rt->RunFor(0.5f);
    float midway = transition->CurrentWidth();
    ASSERT_LT(midway, open);
    transition->OpenTheCircle(0.5f);
    // One frame is enough to show that the circle widens from where it had got to.
    game.rt->Frame();
    EXPECT_GT(transition->CurrentWidth(), midway);
    // Two seconds outlast both the half-second opening and the moment the dropped close would have
    // ended.
    game.rt->RunFor(2.f);
    EXPECT_FLOAT_EQ(transition->CurrentWidth(), open);
    EXPECT_EQ(ends.finish, 0);
    EXPECT_EQ(ends.restart, 0);
}

TEST_F(TransitionTest, ASecondCloseReplacesTheFirstAndOnlyItsEventIsRaised) {
    transition->CloseTheCircle(1, true);
    game.rt->RunFor(0.3f);
    transition->CloseTheCircle(0.5f, false);
    // The second close ends 0.8 s after the start and the first would have ended at 1 s; this runs
    // to 1.8 s, so a surviving first event would be counted.
    game.rt->RunFor(1.5f);
    EXPECT_EQ(ends.finish, 0);
    EXPECT_EQ(ends.restart, 1);
}

TEST_F(TransitionTest, WhileShutItTakesTapsAndOpenItLetsThemThrough) {
    auto* hud = game.Menu()->GamePanel();
    ASSERT_TRUE(game.RunUntil([&] { return hud->canvasGroupComponent()->interactable; }, 60));
    glm::vec2 vib = MenuGame::ScreenCenter(hud->VibImage()->gameObject());
    // Establishes that the point does hit the button while the circle is open; without that,
    // finding none later would prove nothing.
    EXPECT_EQ(Engine::UiRaycast::ButtonAt(vib), hud->VibImage()->gameObject().GetComponent<Engine::Button>());
    transition->CloseTheCircle(0.2f, false);
    ASSERT_TRUE(game.RunUntil([&] { return transition->CurrentWidth() == 0.f; }, 60));
    EXPECT_EQ(Engine::UiRaycast::ButtonAt(vib), nullptr);
    EXPECT_TRUE(Engine::UiRaycast::IsPointerOverUI({540, 960}));
}
