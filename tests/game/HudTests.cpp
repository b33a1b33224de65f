/*
 * Boots the menu game for each test and checks the HUD against exact numbers and texts: wallet,
 * fill bars, frame rate label, vibration button and panel fades. Changes go in through
 * EventRunner, taps or direct calls and come out as label text, animator state, rectangle size or
 * canvas group alpha and flags. Counts and fades take their first step inside the starting call
 * and the others as the tests run frames. Some expectations are worked out from the delta time,
 * which must therefore stay the same from frame to frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/files/AssetDatabase.h"
#include "engine/prefs/Preferences.h"
#include "game/core/AssetManager.h"
#include "game/core/EventRunner.h"
#include "game/ui/FPSText.h"
#include "game/ui/FillImageFillPanel.h"
#include "game/ui/SpriteTypeFillPanel.h"
#include "tests/game/MenuHarness.h"

using namespace Orvo::Managers;
using Orvo::Managers::Events::EventRunner;

namespace {

// Holds a booted game and borrowed pointers into its scene, valid only while that game lives. If
// the boot fails, the fatal assertion in SetUp keeps the test body from running with null
// pointers.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        hud = game.Menu()->GamePanel();
        wallet = hud->CurrencyPanels()[0].Get();
        animator = wallet->gameObject().GetComponent<Engine::Animator>();
    }
    // Frames until the wallet has stopped counting.
    int CountFrames() {
        int frames = 0;
        while (wallet->IsCounting() && frames < 200) {
            game.rt->Frame();
            ++frames;
        }
        return frames;
    }
    Engine::GameObject* Bars() {
        auto* prefab = game.rt->Assets().Load<Engine::Prefab>("Prefabs/MenuTestBars.prefab.json");
        return Engine::Objects::Instantiate(*prefab, &hud->transform());
    }
    static float Width(Engine::GameObject& go) {
        return go.GetComponent<Engine::RectTransform>()->rect().width();
    }
    static float Height(Engine::GameObject& go) {
        return go.GetComponent<Engine::RectTransform>()->rect().height();
    }

    MenuGame game;
    Menu::GamePanel* hud = nullptr;
    Menu::CurrencyUI* wallet = nullptr;
    Engine::Animator* animator = nullptr;
};

} // namespace

TEST_F(HudTest, TheWalletReactsToTheDirectionOfAnImmediateChange) {
    ASSERT_NE(animator, nullptr);
    wallet->SetCurrency(0);
    EXPECT_EQ(animator->currentStateName(), "Idle") << "the same amount plays nothing";
    EXPECT_EQ(wallet->AmountText()->text, "0$");
    wallet->SetCurrency(25);
    EXPECT_EQ(animator->currentStateName(), "Earn");
    EXPECT_EQ(wallet->AmountText()->text, "25$");
    wallet->SetCurrency(5);
    EXPECT_EQ(animator->currentStateName(), "Spend");
    EXPECT_EQ(wallet->AmountText()->text, "5$");
}

TEST_F(HudTest, ACountUpLandsOnTheExactAmountInAboutHalfASecond) {
    wallet->SetCurrencyIncremental(1000);
    EXPECT_EQ(animator->currentStateName(), "Earn");
    // Samples are taken before each frame, so the list leaves out the final amount, which is
    // checked on its own below. At 60 frames a second t grows by 1/30 a frame and the first
    // samples are 0, 33 and 97: 33 + 967 * 2/30 is about 97.5, cut to 97, just under the limit of
    // 100.
    std::vector<int> shown;
    while (wallet->IsCounting() && shown.size() < 200) {
        shown.push_back(wallet->ShownAmount());
        game.rt->Frame();
    }
    EXPECT_GE(shown.size(), 28u);
    EXPECT_LE(shown.size(), 32u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown[2], 100) << "the count starts slowly";
    EXPECT_EQ(wallet->ShownAmount(), 1000);
    EXPECT_EQ(wallet->AmountText()->text, "1000$");
}

TEST_F(HudTest, ACountDownStillPlaysEarnAndAnImmediateChangeMidCountIsTakenUp) {
    wallet->SetCurrency(800);
    wallet->SetCurrencyIncremental(200);
    EXPECT_EQ(animator->currentStateName(), "Earn");
    game.rt->RunFrames(5);
    // Replaces the shown amount but neither stops the running count nor changes its target, so the
    // wallet ends on 200 and not on 100.
    wallet->SetCurrency(100);
    EXPECT_EQ(wallet->AmountText()->text, "100$");
    game.rt->Frame();
    EXPECT_GE(wallet->ShownAmount(), 100) << "the count goes on from 100 towards its own target";
    CountFrames();
    EXPECT_EQ(wallet->AmountText()->text, "200$");
}

TEST_F(HudTest, EarningsCountOnTheWalletAndSpendsShowAtOnce) {
    EventRunner::EarnCurrency(0, 300, true);
    EXPECT_TRUE(wallet->IsCounting());
    CountFrames();
    EXPECT_EQ(wallet->AmountText()->text, "300$");
    EventRunner::EarnCurrency(0, 20, false);
    EXPECT_EQ(wallet->AmountText()->text, "320$");
    ASSERT_TRUE(EventRunner::SpendCurrency(0, 120, false));
    EXPECT_EQ(wallet->AmountText()->text, "200$");
}

TEST_F(HudTest, SpriteBarsResizeBetweenTheirEmptyAndFullSizes) {
    auto* bars = Bars();
    game.rt->Frame();
    auto& bar = bars->transform().Find("SpriteBar")->gameObject();
    auto* fill = bar.GetComponent<Orvo::Utility::SpriteTypeFillPanel>();
    struct Case {
        float value, width;
    };
    // The width runs from 10 when empty to 110 when full: 0.5 gives 10 + 0.5 * 100 = 60. Shares
    // outside 0 to 1 are clamped, so 2 gives 110 and -1 gives 10, while the height stays at 40.
    for (Case c : {Case{0.5f, 60}, Case{2, 110}, Case{-1, 10}, Case{0, 10}, Case{1, 110}}) {
        fill->SetFill(c.value);
        EXPECT_FLOAT_EQ(Width(bar), c.width) << c.value;
        EXPECT_FLOAT_EQ(Height(bar), 40) << c.value;
    }
    fill->SetFill();
    EXPECT_FLOAT_EQ(Width(bar), 35);

    // From the sprite's own size, upwards.
    auto& tall = bars->transform().Find("TallBar")->gameObject();
    auto* tallFill = tall.GetComponent<Orvo::Utility::SpriteTypeFillPanel>();
    // Despite its name, MaxWidth holds the full length along the bar's own direction, here
    // upwards, so filling this bar changes its height and leaves its width at 40.
    EXPECT_FLOAT_EQ(tallFill->MaxWidth(), 192) << "the coin sprite's height in pixels";
    tallFill->SetFill(1);
    EXPECT_FLOAT_EQ(Height(tall), 48);
    EXPECT_FLOAT_EQ(Width(tall), 40);
}

TEST_F(HudTest, ImageBarsFillByTheirShareOfTheMaximum) {
    auto& bar = Bars()->transform().Find("ImageBar")->gameObject();
    auto* fill = bar.GetComponent<Orvo::Utility::FillImageFillPanel>();
    // A value of 0.5 filling a quarter means a maximum of 2; 5 would be 2.5 times full and is
    // capped at 1.
    fill->SetFill(0.5f);
    EXPECT_FLOAT_EQ(fill->FillImage()->fillAmount(), 0.25f);
    fill->SetFill(5);
    EXPECT_FLOAT_EQ(fill->FillImage()->fillAmount(), 1.f);
}

TEST_F(HudTest, TheFrameRateLabelSettlesOnWholeFramesPerSecond) {
    auto& label = Bars()->transform().Find("Fps")->gameObject();
    game.rt->RunFrames(120);
    EXPECT_EQ(label.GetComponent<Engine::Text>()->text, "60");
}

TEST_F(HudTest, TheVibrationButtonFlipsTheSettingAndItsIcon) {
    auto* assets = MainManager::Instance()->AssetManager();
    EXPECT_EQ(hud->VibImage()->sprite.Get(), assets->GetSprite("VibOn"));
    auto& button = hud->VibImage()->gameObject();
    game.Tap(button);
    EXPECT_EQ(hud->VibImage()->sprite.Get(), assets->GetSprite("VibOff"));
    EXPECT_EQ(Engine::Preferences::GetInt("VibrationState"), 0);
    game.Tap(button);
    EXPECT_EQ(hud->VibImage()->sprite.Get(), assets->GetSprite("VibOn"));
    EXPECT_EQ(Engine::Preferences::GetInt("VibrationState"), 1);
}

TEST_F(HudTest, APanelTurnedBackMidFadeStaysClickableAndAHiddenOneWaitsUntilOpaque) {
    auto* win = game.Menu()->SuccessPanel();
    auto* group = win->canvasGroupComponent();
    win->Appear(nullptr);
    ASSERT_TRUE(game.RunUntil([&] { return group->interactable; }, 60));
    EXPECT_FLOAT_EQ(group->alpha(), 1.f);

    win->Disappear();
    game.rt->RunFrames(7);
    // Kept for the comparison after Appear. The two assertions make sure that seven frames really
    // end in mid-fade; at 0 or 1 the checks that follow would prove nothing.
    float half = group->alpha();
    ASSERT_GT(half, 0.f);
    ASSERT_LT(half, 1.f);
    EXPECT_TRUE(group->interactable && group->blocksRaycasts) << "still clickable while fading out";
    win->Appear(nullptr);
    game.rt->Frame();
    EXPECT_GT(group->alpha(), half) << "fades back from where it was";
    EXPECT_TRUE(group->interactable);

    win->Disappear();
    // Clicks are given up only at the end of the fade, so the alpha is 0 once interactable drops.
    // The next Appear then starts from a hidden panel, whose flags stay off until it is opaque.
    ASSERT_TRUE(game.RunUntil([&] { return !group->interactable; }, 60));
    EXPECT_FLOAT_EQ(group->alpha(), 0.f);
    EXPECT_FALSE(group->blocksRaycasts);
    win->Appear(nullptr);
    game.rt->RunFrames(5);
    EXPECT_GT(group->alpha(), 0.f);
    EXPECT_FALSE(group->interactable) << "a hidden panel is not clickable until fully shown";
    ASSERT_TRUE(game.RunUntil([&] { return group->alpha() >= 1.f; }, 60));
    // Allows one more frame after full opacity for the flags to be switched on.
    game.rt->Frame();
    EXPECT_TRUE(group->interactable && group->blocksRaycasts);
}

// Each frame the count moves the shown amount by the share t of what is left (t growing by twice
// the frame time), truncated toward zero; it then plays "Empty" and sets the exact amount, which
// plays "Earn" or "Spend" once more only when the last step fell short of it.
TEST_F(HudTest, TheCountFollowsItsStepsAndLandsOnTheTarget) {
    struct Case {
        int from, to;
    };
    // The pairs cover a rise, a fall, a small change and none. From 3 to 7 the count sticks at 6,
    // because 6 + 1 * t stays below 7 while t is below 1, so the landing plays "Earn". On the way
    // down truncation helps: 201 - t is cut to 200, so 800 to 200 arrives exactly and stays on
    // "Empty".
    for (Case c : {Case{0, 1000}, Case{800, 200}, Case{3, 7}, Case{250, 250}}) {
        wallet->SetCurrency(c.from);
        const float dt = Engine::Time::deltaTime();
        std::vector<int> expected;
        int shown = c.from;
        for (float t = 0; t < 1; t += 2 * dt) {
            shown = static_cast<int>(static_cast<float>(shown) + static_cast<float>(c.to - shown) * t);
            expected.push_back(shown);
        }
        const char* landing = shown < c.to ? "Earn" : shown > c.to ? "Spend" : "Empty";

        wallet->SetCurrencyIncremental(c.to);
        EXPECT_EQ(animator->currentStateName(), "Earn") << c.from << "->" << c.to;
        // The step with t = 0 belongs to the call itself and leaves the amount as it was, so the
        // first sample is read without running a frame.
        std::vector<int> steps{wallet->ShownAmount()};
        std::vector<std::string> texts{wallet->AmountText()->text};
        while (wallet->IsCounting() && steps.size() < 200) {
            game.rt->Frame();
            // The frame that ends the count already shows the exact target, which is not one of
            // the expected steps, so it must not be recorded.
            if (!wallet->IsCounting()) break;
            steps.push_back(wallet->ShownAmount());
            texts.push_back(wallet->AmountText()->text);
        }
        EXPECT_EQ(steps, expected) << c.from << "->" << c.to;
        for (size_t i = 0; i < texts.size() && i < steps.size(); ++i)
            EXPECT_EQ(texts[i], std::to_string(steps[i]) + "$");
        EXPECT_EQ(wallet->ShownAmount(), c.to);
        EXPECT_EQ(wallet->AmountText()->text, std::to_string(c.to) + "$");
        EXPECT_EQ(animator->currentStateName(), landing) << c.from << "->" << c.to;
    }
}

// A fade moves the opacity by the frame time over the panel's own time, the first step at once.
TEST_F(HudTest, FadesStepByTheFrameTimeOverThePanelsTimes) {
    auto* win = game.Menu()->SuccessPanel();
    auto* group = win->canvasGroupComponent();
    const float dt = Engine::Time::deltaTime();
    ASSERT_FLOAT_EQ(group->alpha(), 0.f);
    win->Appear(nullptr);
    EXPECT_FLOAT_EQ(group->alpha(), dt / win->AppearTime());
    game.rt->RunFrames(3);
    EXPECT_NEAR(group->alpha(), 4 * dt / win->AppearTime(), 1e-5f);
    // The fade-out formulas below start from an alpha of 1, so the panel must be fully shown
    // first.
    ASSERT_TRUE(game.RunUntil([&] { return group->interactable; }, 60));

    win->Disappear();
    EXPECT_NEAR(group->alpha(), 1.f - dt / win->DisappearTime(), 1e-5f);
    game.rt->RunFrames(3);
    EXPECT_NEAR(group->alpha(), 1.f - 4 * dt / win->DisappearTime(), 1e-5f);
    // With equal times, a fade that used the wrong one of the two would still pass the checks
    // above.
    EXPECT_NE(win->AppearTime(), win->DisappearTime()) << "the fixture tells the two times apart";
}
