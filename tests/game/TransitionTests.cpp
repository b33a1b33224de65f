/*
 * Steps a booted game through closes and openings of the menu's circular transition, comparing the
 * hole's size and the level events with engine time. The fixture waits for the circle to rest
 * before it subscribes a probe to both end events, so a test begins with an idle circle and zero
 * counts. Each test then starts a move, advances the game by hand and reads the width or radius
 * between steps. Closes that complete lead to an event, while closes that are reversed or replaced
 * must not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRaycast.h"
#include "game/ui/LooneyToonsScript.h"
#include "tests/game/MenuHarness.h"

using namespace Orvo::Managers;
using Events::EventListener;

namespace {

// Counts both end events and keeps the time of the latest of each; -1 means that it has not been
// raised.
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
        // A fatal failure here ends SetUp and skips the test body, so the menu is not dereferenced
        // after a failed boot.
        ASSERT_TRUE(game.Boot());
        transition = game.Menu()->LoadingPanel()->Transition();
        // Booting may leave the circle moving. Waiting first gives the tests a steady start width,
        // and registering afterwards keeps events raised until then out of the counts.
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
        // The probe is not reset between cases, so the checks compare with these counts: the
        // second pass starts with one finish already recorded.
        int finishes = ends.finish, restarts = ends.restart;
        double start = Engine::Time::time();
        transition->CloseTheCircle(1, c.finish);
        game.rt->RunFor(0.9f);
        EXPECT_EQ(ends.finish + ends.restart, finishes + restarts) << "nothing before it has closed";
        EXPECT_GT(transition->CurrentWidth(), 0.f);
        // The total is now 1.4 s, past the 1 s close. The width must still be zero then, so the
        // reopening may not have begun yet.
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

// The reversal must start from the current width, and the abandoned close must never report its
// end.
TEST_F(TransitionTest, OpeningDuringACloseTurnsItBackAndDropsTheLevelChange) {
    float open = transition->OpenWidth();
    transition->CloseTheCircle(1, true);
    game.rt->RunFor(0.5f);
    float midway = transition->CurrentWidth();
    ASSERT_LT(midway, open);
    transition->OpenTheCircle(0.5f);
    game.rt->Frame();
    // One frame is enough to tell: a close still running, or an opening restarted from zero, would
    // leave the hole no wider than midway.
    EXPECT_GT(transition->CurrentWidth(), midway);
    // Runs well past both the 0.5 s opening and the moment the 1 s close would have ended, so a
    // leftover event would show up.
    game.rt->RunFor(2.f);
    EXPECT_FLOAT_EQ(transition->CurrentWidth(), open);
    EXPECT_EQ(ends.finish, 0);
    EXPECT_EQ(ends.restart, 0);
}

TEST_F(TransitionTest, ASecondCloseReplacesTheFirstAndOnlyItsEventIsRaised) {
    transition->CloseTheCircle(1, true);
    game.rt->RunFor(0.3f);
    transition->CloseTheCircle(0.5f, false);
    // The first close was due at 1.0 s and the second at 0.3 + 0.5 = 0.8 s. Running to 1.8 s
    // passes both, so a surviving first close would be counted.
    game.rt->RunFor(1.5f);
    EXPECT_EQ(ends.finish, 0);
    EXPECT_EQ(ends.restart, 1);
}

TEST_F(TransitionTest, WhileShutItTakesTapsAndOpenItLetsThemThrough) {
    auto* hud = game.Menu()->GamePanel();
    ASSERT_TRUE(game.RunUntil([&] { return hud->canvasGroupComponent()->interactable; }, 60));
    glm::vec2 vib = MenuGame::ScreenCenter(hud->VibImage()->gameObject());
    // The control for the later check: the button can be hit here while the circle is open, so
    // losing it must come from the closing.
    EXPECT_EQ(Engine::UiRaycast::ButtonAt(vib), hud->VibImage()->gameObject().GetComponent<Engine::Button>());
    transition->CloseTheCircle(0.2f, false);
    ASSERT_TRUE(game.RunUntil([&] { return transition->CurrentWidth() == 0.f; }, 60));
    EXPECT_EQ(Engine::UiRaycast::ButtonAt(vib), nullptr);
    EXPECT_TRUE(Engine::UiRaycast::IsPointerOverUI({540, 960}));
}

namespace {

// The hole a quarter, half and three quarters of the way through its time, as shares of its open
// radius; the ease in and out puts the halfway point at half.
struct HoleSample {
    // The expected values agree with (1 - cos(pi * share)) / 2: for 0.25 that is (1 - 0.7071) / 2
    // = 0.146.
    float share, expected;
};
// Must stay in ascending order, because sampling only steps forward in time.
const HoleSample kHoleSamples[] = {{0.25f, 0.146f}, {0.5f, 0.5f}, {0.75f, 0.854f}};

} // namespace

TEST_F(TransitionTest, TheHoleIsACircleThatClearsTheCornersAndEasesOverItsWholeTimeOnEveryAspect) {
    struct Aspect {
        int width, height;
    };
    auto* panel = transition->gameObject().GetComponent<Engine::RectTransform>();
    for (Aspect a :
         {Aspect{1080, 1920}, Aspect{540, 960}, Aspect{1920, 1080}, Aspect{1080, 2400}, Aspect{1000, 1000}}) {
        SCOPED_TRACE(std::to_string(a.width) + "x" + std::to_string(a.height));
        Engine::Screen::SetSize(a.width, a.height);
        // A frame has to pass after the resize before the panel's rectangle and the hole are read.
        game.rt->Frame();
        // Half the diagonal, the distance from centre to corner: about 1101 for a panel of 1080 by
        // 1920.
        const float corner = 0.5f * glm::length(panel->rect().size);
        const float open = transition->HoleRadius();
        EXPECT_EQ(transition->CurrentWidth(), transition->CurrentHeight()) << "a circle, not an ellipse";
        EXPECT_GE(open, corner) << "open, the circle reaches past the corners";
        EXPECT_LT(open, corner * 1.05f) << "and no further, or its first moments happen off screen";

        // Closing over 0.6 s, read from the frames a quarter, half and three quarters in.
        auto sampleClose = [&](float seconds, auto&& start) {
            std::vector<float> shares;
            const double t0 = Engine::Time::time();
            start();
            for (const HoleSample& s : kHoleSamples) {
                // The small allowance keeps rounding in the summed frame times from costing an
                // extra frame.
                while (Engine::Time::time() - t0 < s.share * seconds - 1e-4)
                    game.rt->Frame();
                EXPECT_EQ(transition->CurrentWidth(), transition->CurrentHeight());
                shares.push_back(transition->HoleRadius() / open);
            }
            return shares;
        };
        const auto closing = sampleClose(0.6f, [&] { transition->CloseTheCircle(0.6f, true); });
        for (size_t i = 0; i < closing.size(); ++i)
            EXPECT_NEAR(closing[i], 1.f - kHoleSamples[i].expected, 0.06f) << "closing, sample " << i;
        // Turned round before it shuts: opening from three quarters closed over 0.6 s.
        const float from = transition->HoleRadius() / open;
        // With a quarter-way value of 0.146 left open, the halfway sample should be 0.146 + 0.854
        // * 0.5 = 0.573.
        const auto opening = sampleClose(0.6f, [&] { transition->OpenTheCircle(0.6f); });
        for (size_t i = 0; i < opening.size(); ++i)
            EXPECT_NEAR(opening[i], from + (1.f - from) * kHoleSamples[i].expected, 0.06f)
                << "opening, sample " << i;
        game.rt->RunFor(0.5f);
        EXPECT_NEAR(transition->HoleRadius(), open, 1.f);
    }
    // Sampling stops at 0.45 s of each 0.6 s close and the opening follows at once, so no close
    // ever completes.
    EXPECT_EQ(ends.finish, 0);
}
