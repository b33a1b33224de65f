#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "engine/runtime/SoundSettings.h"
#include "game/core/EventRunner.h"
#include "game/economy/UpgradeButton.h"
#include "game/economy/UpgradePanel.h"
#include "game/presentation/AudioManager.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/WinPanel.h"
#include "tests/game/MenuHarness.h"

using namespace Orvo::Managers;
using Events::EventListener;
using Events::EventRunner;

namespace {

struct LevelEndProbe {
    int finish = 0;
    int restart = 0;
    int loadSceneStart = 0;
    bool lastLoadFlag = false;
    void OnFinish(Events::EventArgs*) { ++finish; }
    void OnRestart(Events::EventArgs*) { ++restart; }
    void OnLoadSceneStart(Events::EventArgs* args) {
        ++loadSceneStart;
        if (auto* b = dynamic_cast<Events::BoolArgs*>(args)) lastLoadFlag = b->value;
    }
    void Attach(Events::EventManager* bus) {
        bus->Register(EventTypes::LevelFinish, EventListener::Of<&LevelEndProbe::OnFinish>(this), false);
        bus->Register(EventTypes::LevelRestart, EventListener::Of<&LevelEndProbe::OnRestart>(this), false);
        bus->Register(EventTypes::LoadSceneStart, EventListener::Of<&LevelEndProbe::OnLoadSceneStart>(this),
                      false);
    }
};

float Alpha(Menu::PanelManager* panel) { return panel->canvasGroupComponent()->alpha(); }
bool Interactive(Menu::PanelManager* panel) {
    auto* g = panel->canvasGroupComponent();
    return g->interactable && g->blocksRaycasts;
}
Engine::GameObject& Child(Engine::Component* of, const std::string& path) {
    return of->transform().Find(path)->gameObject();
}

} // namespace

// The whole menu side of one level and the step to the next, driven by a finger through the
// input layer and the UI event system.
TEST(MenuFlow, ALevelPlaysThroughTheMenusIntoTheNext) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    LevelEndProbe ends;
    ends.Attach(game.Bus());
    MenuManager* menu = game.Menu();
    Menu::GamePanel* hud = menu->GamePanel();
    auto* win = menu->SuccessPanel();
    auto* transition = menu->LoadingPanel()->Transition();

    // Boot: the HUD has faded in, the start prompt and the tap hint are up, the labels read 1 and 2.
    ASSERT_TRUE(game.RunUntil([&] { return Interactive(hud); }, 60));
    EXPECT_TRUE(menu->StartPrompt()->activeInHierarchy());
    EXPECT_TRUE(hud->TutorialPanels()[0]->activeInHierarchy());
    EXPECT_TRUE(Child(hud, "Upgrades").activeInHierarchy()) << "upgrades are bought before the first cast";
    EXPECT_EQ(hud->LevelText()->text, "1");
    EXPECT_EQ(hud->NextLevelText()->text, "2");
    EXPECT_FALSE(hud->RestartButton()->activeSelf());
    EXPECT_FLOAT_EQ(Alpha(win), 0.f);

    // The start tap: LevelStart, aimed where the finger hit the water under the level's camera.
    game.TapAt({540, 960});
    EXPECT_EQ(game.probe.levelStart, 1);
    EXPECT_EQ(game.probe.lastStartLevel, 0);
    EXPECT_FALSE(menu->StartPrompt()->activeSelf());
    EXPECT_FALSE(hud->TutorialPanels()[0]->activeSelf());
    EXPECT_TRUE(hud->RestartButton()->activeSelf());
    EXPECT_FALSE(Child(hud, "Upgrades").activeInHierarchy()) << "no buying in the middle of a round";
    EXPECT_LT(glm::distance(hud->LastScreenToWorldPoint, glm::vec3(3, 0, 5)), 0.05f);

    // A tap where the prompt was no longer starts anything.
    game.TapAt({540, 960});
    EXPECT_EQ(game.probe.levelStart, 1);

    // Success: the restart button goes at once, the win panel comes after its delay.
    EventRunner::LevelSuccess();
    EXPECT_FALSE(hud->RestartButton()->activeSelf());
    game.rt->RunFor(1.4f);
    EXPECT_FLOAT_EQ(Alpha(win), 0.f);
    ASSERT_TRUE(game.RunUntil([&] { return Interactive(win); }, 60));
    EXPECT_FALSE(Interactive(hud));

    // Next level through the win panel's button: the transition closes and only then finishes
    // the level.
    game.Tap(Child(win, "NextButton"));
    EXPECT_EQ(ends.loadSceneStart, 1);
    EXPECT_TRUE(ends.lastLoadFlag);
    EXPECT_EQ(ends.finish, 0);
    ASSERT_TRUE(game.RunUntil([&] { return ends.finish == 1; }, 120));
    EXPECT_FLOAT_EQ(transition->CurrentWidth(), 0.f);
    EXPECT_EQ(ends.restart, 0);
    EXPECT_TRUE(hud->RestartCooldown());

    // The next level loads, the transition opens, the HUD is back for it.
    int loads = game.probe.loadSceneFinish;
    ASSERT_TRUE(game.RunUntil([&] { return game.probe.loadSceneFinish > loads; }, 600));
    EXPECT_EQ(game.CurrentLevel(), "MenuBay");
    EXPECT_EQ(hud->LevelText()->text, "2");
    EXPECT_EQ(hud->NextLevelText()->text, "3");
    ASSERT_TRUE(game.RunUntil([&] { return !transition->IsMoving(); }, 120));
    EXPECT_FLOAT_EQ(transition->CurrentWidth(), transition->OpenWidth());
    EXPECT_TRUE(Interactive(hud));
    EXPECT_FLOAT_EQ(Alpha(hud), 1.f);
    EXPECT_FLOAT_EQ(Alpha(win), 0.f);
    EXPECT_FALSE(Interactive(win));
    EXPECT_TRUE(menu->StartPrompt()->activeInHierarchy());
    EXPECT_FALSE(hud->RestartCooldown());
    EXPECT_TRUE(Child(hud, "Upgrades").activeInHierarchy()) << "the row is back with the prompt";
    EXPECT_EQ(ends.finish, 1);

    // Money counts up on the wallet to the exact amount.
    auto* wallet = hud->CurrencyPanels()[0].Get();
    EXPECT_EQ(wallet->AmountText()->text, "0$");
    EventRunner::EarnCurrency(0, 1000, true);
    EXPECT_EQ(game.Money(), 1000);
    game.rt->RunFrames(10);
    EXPECT_GT(wallet->ShownAmount(), 0);
    EXPECT_LT(wallet->ShownAmount(), 1000);
    ASSERT_TRUE(game.RunUntil([&] { return !wallet->IsCounting(); }, 60));
    EXPECT_EQ(wallet->AmountText()->text, "1000$");

    // An upgrade bought through its button: the money goes, the labels move on.
    auto& lengthButton = Child(hud, "Upgrades/LengthButton");
    auto* upgrade = lengthButton.GetComponent<Orvo::GameMechanics::IncrementalIdle::UpgradeButton>();
    EXPECT_EQ(upgrade->PriceText()->text, "40");
    EXPECT_EQ(upgrade->LevelText()->text, "0");
    game.Tap(lengthButton);
    EXPECT_EQ(game.Money(), 960);
    EXPECT_EQ(upgrade->PriceText()->text, "48");
    EXPECT_EQ(upgrade->LevelText()->text, "1");
    EXPECT_EQ(wallet->AmountText()->text, "960$");
    EXPECT_EQ(game.probe.levelStart, 1) << "the tap on a button is not a start tap";
}

TEST(MenuFlow, RestartIsIgnoredDuringTheTransitionAndWorksOnceTheLevelIsIn) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    LevelEndProbe ends;
    ends.Attach(game.Bus());
    Menu::GamePanel* hud = game.Menu()->GamePanel();
    ASSERT_TRUE(game.RunUntil([&] { return Interactive(hud); }, 60));
    game.TapAt({540, 960});
    auto& restart = *hud->RestartButton();

    game.Tap(restart);
    EXPECT_EQ(ends.loadSceneStart, 1);
    EXPECT_FALSE(ends.lastLoadFlag);
    ASSERT_TRUE(game.RunUntil([&] { return ends.restart == 1; }, 120));
    EXPECT_EQ(ends.finish, 0);

    // Closed and reloading: the button does nothing until the level is in.
    hud->HandleRestartButton();
    EXPECT_EQ(ends.loadSceneStart, 1);
    int loads = game.probe.levelLoaded;
    ASSERT_TRUE(game.RunUntil([&] { return game.probe.levelLoaded > loads; }, 600));
    EXPECT_EQ(game.CurrentLevel(), "MenuPier");
    EXPECT_EQ(hud->LevelText()->text, "1");
    hud->HandleRestartButton();
    EXPECT_EQ(ends.loadSceneStart, 2);
    EXPECT_FALSE(ends.lastLoadFlag);
}

struct ResultCase {
    const char* name;
    std::vector<bool> successes; // true: LevelSuccess, false: LevelFail, in order
    bool winShown;
    bool failShown;
};

class MenuResults : public ::testing::TestWithParam<ResultCase> {};

// The first result of a level wins; later ones only write their log line.
TEST_P(MenuResults, OnlyTheFirstResultShowsItsPanel) {
    const auto& c = GetParam();
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    MenuManager* menu = game.Menu();
    game.TapAt({540, 960});
    for (bool success : c.successes) {
        if (success)
            EventRunner::LevelSuccess();
        else
            EventRunner::LevelFail();
        game.rt->RunFrames(5);
    }
    game.rt->RunFor(2.5f);
    EXPECT_EQ(Alpha(menu->SuccessPanel()) == 1.f, c.winShown);
    EXPECT_EQ(Alpha(menu->FailPanel()) == 1.f, c.failShown);
    EXPECT_FLOAT_EQ(Alpha(menu->GamePanel()), 0.f);
    EXPECT_EQ(Engine::Log::Count("Success") + Engine::Log::Count("Fail"),
              static_cast<int>(c.successes.size()));
}

INSTANTIATE_TEST_SUITE_P(MenuFlow, MenuResults,
                         ::testing::Values(ResultCase{"SuccessTwice", {true, true}, true, false},
                                           ResultCase{"SuccessThenFail", {true, false}, true, false},
                                           ResultCase{"FailThenSuccess", {false, true}, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuFlow, AResultWhoseLevelEndedBeforeItsDelayIsNotShownOverTheNextLevel) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    MenuManager* menu = game.Menu();
    game.TapAt({540, 960});
    ASSERT_TRUE(game.WinAndAdvance());
    game.rt->RunFor(2.f);
    EXPECT_FLOAT_EQ(Alpha(menu->SuccessPanel()), 0.f);
    EXPECT_FLOAT_EQ(Alpha(menu->GamePanel()), 1.f);
    EXPECT_TRUE(Interactive(menu->GamePanel()));
}

TEST(MenuFlow, WithoutAControlSchemeTheLevelStartsItselfAndNoHintShows) {
    MenuGame game(":memory:", {"Menus/NoneScheme"});
    ASSERT_TRUE(game.Boot());
    MenuManager* menu = game.Menu();
    EXPECT_EQ(game.probe.levelStart, 1);
    for (auto& hint : menu->GamePanel()->TutorialPanels())
        EXPECT_FALSE(hint->activeSelf());
    EXPECT_FALSE(menu->StartPrompt()->activeSelf());

    ASSERT_TRUE(game.WinAndAdvance());
    EXPECT_EQ(game.probe.levelStart, 2);
    for (auto& hint : menu->GamePanel()->TutorialPanels())
        EXPECT_FALSE(hint->activeSelf());
}

// The fail panel's button fades the panel out at once and asks for the same level again.
TEST(MenuFlow, TheRetryButtonFadesTheFailPanelAndRestartsTheLevel) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    LevelEndProbe ends;
    ends.Attach(game.Bus());
    MenuManager* menu = game.Menu();
    auto* fail = menu->FailPanel();
    game.TapAt({540, 960});
    EventRunner::LevelFail();
    game.rt->RunFor(1.4f);
    EXPECT_FLOAT_EQ(Alpha(fail), 0.f) << "the fail panel waits for its delay";
    ASSERT_TRUE(game.RunUntil([&] { return Interactive(fail); }, 60));

    game.Tap(Child(fail, "RetryButton"));
    EXPECT_EQ(ends.loadSceneStart, 1);
    EXPECT_FALSE(ends.lastLoadFlag);
    EXPECT_LT(Alpha(fail), 1.f);
    ASSERT_TRUE(game.RunUntil([&] { return ends.restart == 1; }, 120));
    EXPECT_EQ(ends.finish, 0);
    int loads = game.probe.loadSceneFinish;
    ASSERT_TRUE(game.RunUntil([&] { return game.probe.loadSceneFinish > loads; }, 600));
    EXPECT_EQ(game.CurrentLevel(), "MenuPier");
    EXPECT_FLOAT_EQ(Alpha(fail), 0.f);
    EXPECT_FALSE(Interactive(fail));
    EXPECT_TRUE(Interactive(menu->GamePanel()));
}

struct LevelEndCase {
    const char* name;
    bool finish; // LevelFinish, else LevelRestart
};

class MenuLevelEnds : public ::testing::TestWithParam<LevelEndCase> {};

// Both level ends put the HUD on cooldown with its hint up at once, and half a second later fade
// the result panels out and the HUD in; only LevelFinish hides the start prompt first.
TEST_P(MenuLevelEnds, HalfASecondAfterTheEndTheResultPanelsMakeWayForTheHud) {
    const auto& c = GetParam();
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    MenuManager* menu = game.Menu();
    Menu::GamePanel* hud = menu->GamePanel();
    auto* win = menu->SuccessPanel();
    game.TapAt({540, 960});
    EventRunner::LevelSuccess();
    ASSERT_TRUE(game.RunUntil([&] { return Interactive(win) && Alpha(hud) == 0.f; }, 200));
    ASSERT_FALSE(hud->TutorialPanels()[0]->activeSelf());
    menu->StartPanelActive();
    ASSERT_TRUE(menu->StartPrompt()->activeSelf());

    if (c.finish)
        EventRunner::LevelFinish();
    else
        EventRunner::LevelRestart();
    EXPECT_EQ(menu->StartPrompt()->activeSelf(), !c.finish);
    EXPECT_TRUE(hud->RestartCooldown());
    EXPECT_TRUE(hud->TutorialPanels()[0]->activeSelf());

    game.rt->RunFor(0.45f);
    EXPECT_FLOAT_EQ(Alpha(win), 1.f) << "nothing moves before half a second";
    EXPECT_FLOAT_EQ(Alpha(hud), 0.f);
    game.rt->RunFor(0.1f);
    EXPECT_LT(Alpha(win), 1.f);
    EXPECT_GT(Alpha(hud), 0.f);
    EXPECT_TRUE(menu->StartPrompt()->activeSelf());
    ASSERT_TRUE(game.RunUntil([&] { return !Interactive(win) && Interactive(hud); }, 60));
    EXPECT_FLOAT_EQ(Alpha(win), 0.f);
    EXPECT_FLOAT_EQ(Alpha(hud), 1.f);
}

INSTANTIATE_TEST_SUITE_P(MenuFlow, MenuLevelEnds,
                         ::testing::Values(LevelEndCase{"Finish", true}, LevelEndCase{"Restart", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The won level's panel: the jingle, and the money the level earned (spending aside) counted up
// from nothing to the exact sum; a new level starts its own count.
TEST(MenuFlow, TheWinPanelPlaysItsJingleAndCountsTheLevelsEarningsUp) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    MenuManager* menu = game.Menu();
    auto* win = dynamic_cast<Menu::WinPanel*>(menu->SuccessPanel());
    ASSERT_NE(win, nullptr);
    auto* amount = Child(win, "Earnings/Amount").GetComponent<Engine::Text>();
    auto* audio = MainManager::Instance()->AudioManager();
    ASSERT_NE(audio->Sound(AudioID::Win), nullptr);

    EventRunner::EarnCurrency(0, 500, false); // before the level: not this level's
    game.TapAt({540, 960});
    ASSERT_EQ(game.probe.levelStart, 1);
    EventRunner::EarnCurrency(0, 240, true);
    EventRunner::SpendCurrency(0, 100, false);
    EventRunner::EarnCurrency(0, 120, true);
    EXPECT_EQ(win->LevelEarnings(), 360);
    EXPECT_FALSE(audio->Sound(AudioID::Win)->Source()->isPlaying());

    EventRunner::LevelSuccess();
    ASSERT_TRUE(game.RunUntil([&] { return Alpha(win) > 0; }, 200));
    EXPECT_TRUE(audio->Sound(AudioID::Win)->Source()->isPlaying()) << "the jingle comes with the panel";
    game.rt->RunFor(0.3f);
    EXPECT_GT(win->ShownEarnings(), 0);
    EXPECT_LT(win->ShownEarnings(), 360) << "counting, not there at once";
    EXPECT_EQ(amount->text, "+" + std::to_string(win->ShownEarnings()));
    game.rt->RunFor(1.f);
    EXPECT_EQ(amount->text, "+360");
}

// The gear opens the settings; each row changes the stored setting it shows, the volume in steps
// of a fifth, and the choices outlive the run (the store is a file here).
TEST(MenuFlow, TheSettingsPanelChangesAndStoresSoundVolumeAndVibration) {
    const std::string store = ::testing::TempDir() + "settings-panel.db";
    std::remove(store.c_str());
    {
        MenuGame game(store);
        ASSERT_TRUE(game.Boot());
        Menu::GamePanel* hud = game.Menu()->GamePanel();
        ASSERT_TRUE(game.RunUntil([&] { return Interactive(hud); }, 60));
        auto* panel = Engine::Objects::FindObjectOfType<Menu::SettingsPanel>();
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(Interactive(panel));

        game.Tap(Child(hud, "SettingsButton"));
        ASSERT_TRUE(game.RunUntil([&] { return Interactive(panel); }, 60));
        EXPECT_EQ(panel->SoundText()->text, "SOUND: ON");
        EXPECT_EQ(panel->VolumeText()->text, "VOLUME 100%");
        EXPECT_EQ(panel->VibText()->text, "VIBRATION: ON");
        EXPECT_EQ(game.probe.levelStart, 0) << "the tap on the gear casts nothing";

        game.Tap(Child(panel, "Box/SoundButton"));
        EXPECT_EQ(panel->SoundText()->text, "SOUND: OFF");
        EXPECT_FALSE(Engine::SoundSettings::soundOn()) << "the same setting M turns";
        for (int i = 0; i < 2; ++i)
            game.Tap(Child(panel, "Box/VolumeDown"));
        EXPECT_EQ(panel->VolumeText()->text, "VOLUME 60%");
        EXPECT_FLOAT_EQ(panel->VolumeFill()->fillAmount(), 0.6f);
        for (int i = 0; i < 5; ++i)
            game.Tap(Child(panel, "Box/VolumeDown"));
        EXPECT_EQ(panel->VolumeText()->text, "VOLUME 0%") << "and no lower";
        game.Tap(Child(panel, "Box/VolumeUp"));
        EXPECT_EQ(panel->VolumeText()->text, "VOLUME 20%");
        EXPECT_EQ(panel->SoundText()->text, "SOUND: ON") << "turning it up turns the sound on";
        game.Tap(Child(panel, "Box/SoundButton"));
        game.Tap(Child(panel, "Box/VibButton"));
        EXPECT_EQ(panel->VibText()->text, "VIBRATION: OFF");
        EXPECT_FALSE(MainManager::Instance()->SettingsManager()->VibOn());

        game.Tap(Child(panel, "Box/CloseButton"));
        ASSERT_TRUE(game.RunUntil([&] { return !Interactive(panel); }, 60));
        EXPECT_FLOAT_EQ(Alpha(panel), 0.f);
        EXPECT_EQ(game.probe.levelStart, 0) << "nor did any tap on the panel";
    }
    MenuGame again(store);
    ASSERT_TRUE(again.Boot());
    auto* panel = Engine::Objects::FindObjectOfType<Menu::SettingsPanel>();
    EXPECT_EQ(panel->SoundText()->text, "SOUND: OFF");
    EXPECT_EQ(panel->VolumeText()->text, "VOLUME 20%");
    EXPECT_EQ(panel->VibText()->text, "VIBRATION: OFF");
}

// An upgrade button names its track, shows its level and its price beside a coin, and says why
// it is greyed: the money it still needs, or that the track is at its top.
TEST(MenuFlow, AnUpgradeButtonSaysWhyItIsGreyed) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    Menu::GamePanel* hud = game.Menu()->GamePanel();
    auto& length = Child(hud, "Upgrades/LengthButton");
    auto* button = length.GetComponent<Orvo::GameMechanics::IncrementalIdle::UpgradeButton>();
    EXPECT_EQ(Child(hud, "Upgrades/LengthButton/Title").GetComponent<Engine::Text>()->text, "LENGTH");
    EXPECT_EQ(button->PriceText()->text, "40");
    EXPECT_EQ(button->StatusText()->text, "NEED 40 MORE");
    EXPECT_FALSE(button->Group()->interactable);
    auto& coin = Child(hud, "Upgrades/LengthButton/Price/Coin");
    EXPECT_TRUE(coin.activeSelf());

    EventRunner::EarnCurrency(0, 25, false);
    EXPECT_EQ(button->StatusText()->text, "NEED 15 MORE");
    EventRunner::EarnCurrency(0, 1000, false);
    EXPECT_EQ(button->StatusText()->text, "") << "nothing to explain once it can buy";
    EXPECT_TRUE(button->Group()->interactable);

    button->Item()->currentLevel = button->Item()->maxLevel;
    button->UpdateButton();
    EXPECT_EQ(button->PriceText()->text, "Max");
    EXPECT_EQ(button->StatusText()->text, "TOP LEVEL");
    EXPECT_FALSE(coin.activeSelf()) << "no coin beside a price there is not";
}
