/*
 * Tests the upgrade tracks: how price and value grow with each level, what a purchase spends,
 * stores and announces, and how the panel's buttons reflect it. Most tests of the arithmetic build
 * a bare track named "Test" and call Initialize, which reads the level and price back from
 * Preferences under keys made from the name. The tests of the panel use the game's own tracks,
 * found by name. Money is handed out through EventRunner and its changes travel over the event
 * bus, so a game has to be booted before anything is bought.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/haptics/Haptics.h"
#include "engine/haptics/RecordingHapticsBackend.h"
#include "engine/prefs/Preferences.h"
#include "game/core/EventRunner.h"
#include "game/economy/UpgradeButton.h"
#include "game/economy/UpgradeItemData.h"
#include "game/economy/UpgradePanel.h"
#include "tests/game/MenuHarness.h"

using namespace Orvo::GameMechanics::IncrementalIdle;
using Engine::Preferences;
using Orvo::Managers::Events::EventRunner;

namespace {

// Builds a track whose value runs in a straight line from 1 at level 0 to 3 at the top level. The
// caller has to call Initialize before buying, which picks up whatever earlier purchases stored
// under the name "Test".
std::unique_ptr<UpgradeItemData> Track(float startPrice, float costPerUpdate, float coefficient,
                                       float fixedNumber, int maxLevel = 10) {
    auto track = std::make_unique<UpgradeItemData>();
    UpgradeItemData& t = *track;
    t.name = "Test";
    t.valueCurve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    t.minValue = 1;
    t.maxValue = 3;
    t.maxLevel = maxLevel;
    t.startPrice = startPrice;
    t.costPerUpdate = costPerUpdate;
    t.coefficient = coefficient;
    t.fixedNumber = fixedNumber;
    return track;
}

UpgradePanel* Panel() { return Engine::Objects::FindObjectOfType<UpgradePanel>(); }
// Searches the live panel at every call and gives null for an unknown name, so it also works after
// a relaunch, when earlier pointers are stale.
UpgradeButton* ButtonFor(const std::string& track) {
    for (auto& b : Panel()->UpgradeButtons())
        if (b->Item()->name == track) return b.Get();
    return nullptr;
}

struct PriceCase {
    const char* name;
    float startPrice, costPerUpdate, coefficient, fixedNumber;
    // Expected prices by level, as shown without their fraction; the first is the price before any
    // purchase.
    std::vector<int> prices;
};

class UpgradePrices : public ::testing::TestWithParam<PriceCase> {};

} // namespace

// Each purchase adds the rounded step of its new level; halves go to the even integer.
TEST_P(UpgradePrices, FollowTheRoundedSteps) {
    const auto& c = GetParam();
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    // Far more than the listed prices add up to, so a refused purchase cannot be for lack of
    // money.
    EventRunner::EarnCurrency(0, 100000, false);
    auto track = Track(c.startPrice, c.costPerUpdate, c.coefficient, c.fixedNumber);
    track->Initialize();
    std::vector<int> prices{track->CurrentPrice()};
    for (size_t i = 1; i < c.prices.size(); ++i) {
        ASSERT_TRUE(track->Upgrade());
        prices.push_back(track->CurrentPrice());
    }
    EXPECT_EQ(prices, c.prices);
    // One purchase fewer than there are prices, because the list starts with the price at level 0.
    EXPECT_EQ(Preferences::GetInt("Testlvl"), static_cast<int>(c.prices.size()) - 1);
    // The stored price keeps the start price's fraction; only the label and the spend truncate it.
    EXPECT_FLOAT_EQ(Preferences::GetFloat("TestPrice"),
                    static_cast<float>(c.prices.back()) + (c.startPrice - std::floor(c.startPrice)));
}

// The expected steps fit costPerUpdate * coefficient * level / fixedNumber. In the first case that
// gives 7.5, 15, 22.5 and 30, rounded to 8, 15, 22 and 30, so 50 becomes 58, 73, 95 and 125. Both
// halves matter: 7.5 goes up and 22.5 goes down, which rounding halves upwards would get wrong. In
// the second case the steps 2, 4 and 6 add to 50.5 and the .5 stays in the stored price.
INSTANTIATE_TEST_SUITE_P(
    Upgrade, UpgradePrices,
    ::testing::Values(PriceCase{"HalvesToEven", 50, 10, 1.5f, 2, {50, 58, 73, 95, 125}},
                      PriceCase{"FractionalStartKeepsItsFraction", 50.5f, 2, 1, 1, {50, 52, 56, 62}},
                      PriceCase{"ShippedLengthTrack", 40, 10, 1.5f, 2, {40, 48, 63, 85}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Upgrade, TheValueFollowsTheCurveWithinItsBounds) {
    auto track = Track(50, 10, 1, 1);
    // Level 4 of 10 is 0.4 along the curve, so the value is 1 + 0.4 * (3 - 1) = 1.8.
    EXPECT_FLOAT_EQ(track->ValueAt(4), 1.8f);
    EXPECT_FLOAT_EQ(track->ValueAt(0), 1.f);
    EXPECT_FLOAT_EQ(track->ValueAt(10), 3.f);
    // This curve peaks at 1.6 halfway along, which would make level 5 worth 1 + 1.6 * 2 = 4.2 if
    // the result were not held to the maximum of 3.
    track->valueCurve = Engine::AnimationCurve({{0, 0, 0, 4}, {0.5f, 1.6f, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(track->ValueAt(5), 3.f) << "an overshooting curve still stops at the maximum";
}

TEST(Upgrade, BuyingWithExactlyThePriceLeavesNothingAndOneLessIsRefused) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    auto track = Track(50, 10, 1.5f, 2);
    track->Initialize();
    EventRunner::EarnCurrency(0, 49, false);
    EXPECT_FALSE(track->Upgrade());
    EXPECT_EQ(track->currentLevel, 0);
    EXPECT_EQ(game.Money(), 49);
    // A refusal writes nothing, so the store still looks as if the track had never been touched.
    EXPECT_FALSE(Preferences::HasKey("Testlvl"));
    EventRunner::EarnCurrency(0, 1, false);
    EXPECT_TRUE(track->Upgrade());
    EXPECT_EQ(game.Money(), 0);
    EXPECT_EQ(track->currentLevel, 1);
}

TEST(Upgrade, StoredLevelsAndPricesTheTrackCannotUseReadAsNeverBought) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    const float nan = std::nanf(""), inf = INFINITY;
    // The level and the price are judged separately: a bad price falls back to the start price
    // while the level 3 is kept, and a bad level falls back to 0 while the price 80 is kept.
    struct Stored {
        const char* name;
        float price;
        int level;
        int levelRead;
    } cases[] = {
        {"PriceNaN", nan, 3, 3},        {"PriceInfinite", inf, 3, 3},    {"PriceMinusInfinite", -inf, 3, 3},
        {"PricePastAnInt", 3e9f, 3, 3}, {"PriceNegative", -1e30f, 3, 3}, {"LevelPastAnInt", 80, INT_MAX, 0},
        {"LevelPastTheTop", 80, 11, 0}, {"LevelNegative", 80, -4, 0},
    };
    for (const Stored& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::SetFloat("TestPrice", c.price);
        Preferences::SetInt("Testlvl", c.level);
        auto track = Track(50, 10, 1.5f, 2);
        track->Initialize();
        EXPECT_EQ(track->currentLevel, c.levelRead);
        // 1e9 merely separates the usable 80 from the unusable prices in this table; it is not the
        // limit of a price, which lies near the top of an int.
        EXPECT_EQ(track->CurrentPrice(), std::isfinite(c.price) && c.price >= 0 && c.price < 1e9f ? 80 : 50);
        EXPECT_FALSE(track->Upgrade()) << "no money is held, so nothing is affordable";
    }
}

TEST(Upgrade, APriceStopsAtTheLargestItCanBeShownAs) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    EventRunner::EarnCurrency(0, INT_MAX, false);
    // The first purchase would lift the price to 3.1e9, past the largest int, 2147483647. Floats
    // of this size lie 128 apart, so the greatest one that still fits is 2147483648 - 128 =
    // 2147483520.
    auto track = Track(2.1e9f, 1e9f, 1, 1);
    track->Initialize();
    ASSERT_TRUE(track->Upgrade());
    EXPECT_EQ(track->CurrentPrice(), 2147483520);
    // A second track of the same name stands in for a relaunch. It starts from what the first one
    // stored, so the capped price has to pass the check for usable prices.
    auto again = Track(2.1e9f, 1e9f, 1, 1);
    again->Initialize();
    EXPECT_EQ(again->CurrentPrice(), 2147483520) << "the stored top price reads back, not as absent";
    EXPECT_EQ(again->currentLevel, 1);
}

TEST(Upgrade, AtTheTopLevelNothingMoreCanBeBoughtAndThePriceReadsMax) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    EventRunner::EarnCurrency(0, 100000, false);
    UpgradeButton* income = ButtonFor("Income");
    ASSERT_NE(income, nullptr);
    int levelUps = 0;
    // Counts level-ups through the track's own subscriber list. The list holds its address, so it
    // is removed before this local goes out of scope.
    struct Counter {
        int* n;
        void Bump() { ++*n; }
    } counter{&levelUps};
    income->Item()->OnLevelUp.Add<&Counter::Bump>(&counter);
    for (int i = 0; i < income->Item()->maxLevel; ++i)
        income->Upgrade();
    income->Item()->OnLevelUp.Remove<&Counter::Bump>(&counter);
    // Equality means that each press bought exactly one level and that the money lasted to the
    // top.
    EXPECT_EQ(levelUps, income->Item()->maxLevel);
    // Taken at the top level, so the check after the refused purchase shows that it cost nothing.
    int money = game.Money();
    EXPECT_FALSE(income->Item()->Upgrade());
    EXPECT_EQ(game.Money(), money);
    EXPECT_EQ(income->PriceText()->text, "Max");
    EXPECT_FALSE(income->Group()->interactable);
    EXPECT_EQ(income->LevelText()->text, std::to_string(income->Item()->maxLevel));
}

TEST(Upgrade, AWonLevelSendsEveryTrackBackToItsStart) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    EventRunner::EarnCurrency(0, 1000, false);
    UpgradeButton* length = ButtonFor("Length");
    UpgradeButton* magnet = ButtonFor("Magnet");
    length->Upgrade();
    length->Upgrade();
    magnet->Upgrade();
    // Worked out from the curve for level 0, independently of what the track holds now, and used
    // as the target after the reset.
    float levelZeroLength = length->Item()->ValueAt(0);
    // The purchases must have raised the value first, or its return to the start could not be told
    // from never having changed.
    ASSERT_GT(length->Item()->value, levelZeroLength);

    ASSERT_TRUE(game.WinAndAdvance());
    for (auto& item : Panel()->ItemDatas()) {
        EXPECT_EQ(item->currentLevel, 0) << item->name;
        EXPECT_EQ(item->CurrentPrice(), static_cast<int>(item->startPrice)) << item->name;
    }
    EXPECT_FLOAT_EQ(length->Item()->value, levelZeroLength);
    EXPECT_EQ(length->PriceText()->text, "40");
    EXPECT_EQ(length->LevelText()->text, "0");
}

TEST(Upgrade, ARelaunchMidLevelRestoresTheBoughtLevels) {
    // The process id keeps test runs going on at the same time from sharing a preferences file.
    auto dir = std::filesystem::temp_directory_path() / ("tidewick-upgrades-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string prefs = (dir / "prefs.db").string();
    float value = 0;
    {
        // The game is confined to this block so that it is gone before the next one opens the same
        // file. What the second game knows then comes from the stored preferences and not from
        // objects left in memory.
        MenuGame game(prefs);
        ASSERT_TRUE(game.Boot());
        EventRunner::EarnCurrency(0, 500, false);
        ButtonFor("Magnet")->Upgrade();
        ButtonFor("Magnet")->Upgrade();
        value = ButtonFor("Magnet")->Item()->value;
    }
    {
        MenuGame game(prefs);
        ASSERT_TRUE(game.Boot());
        auto* magnet = ButtonFor("Magnet");
        EXPECT_EQ(magnet->Item()->currentLevel, 2);
        // The start price of 60 plus the steps of levels 1 and 2. The two purchases themselves
        // cost 60 and 69, which is what the money below is short of.
        EXPECT_EQ(magnet->Item()->CurrentPrice(), 60 + 9 + 18);
        EXPECT_FLOAT_EQ(magnet->Item()->value, value);
        EXPECT_EQ(magnet->PriceText()->text, "87");
        EXPECT_EQ(game.Money(), 500 - 60 - 69);
    }
    std::filesystem::remove_all(dir);
}

// The panel sets its buttons up at every level load and after every reel-in, for the whole run.
TEST(Upgrade, RepeatedSetUpsLeaveOneRefreshPerButton) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    auto* bus = game.Bus();
    // Taken after Boot, when the first set-up has already registered the buttons' listeners, so
    // the numbers must stay the same and not merely small.
    size_t spent = bus->ListenerCount(EventTypes::CurrencySpent);
    size_t loaded = bus->ListenerCount(EventTypes::LevelLoaded);
    for (int i = 0; i < 5; ++i)
        Panel()->InitializeUpgrade();
    // Adds a real level change to the five direct calls, so the set-up that comes with a level
    // load is covered too.
    ASSERT_TRUE(game.WinAndAdvance());
    EXPECT_EQ(bus->ListenerCount(EventTypes::CurrencySpent), spent);
    EXPECT_EQ(bus->ListenerCount(EventTypes::LevelLoaded), loaded);
}

TEST(Upgrade, AButtonLooksLockedUntilTheMoneyCoversItsPrice) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    UpgradeButton* length = ButtonFor("Length");
    EXPECT_FALSE(length->Group()->interactable);
    EXPECT_FLOAT_EQ(length->Group()->alpha(), 0.45f);
    // Exactly the start price of Length, so the boundary itself must unlock it, while Magnet at 60
    // stays locked. No frame runs in between: the button has to refresh while the money event is
    // being raised.
    EventRunner::EarnCurrency(0, 40, false);
    EXPECT_TRUE(length->Group()->interactable);
    EXPECT_FLOAT_EQ(length->Group()->alpha(), 1.f);
    EXPECT_FALSE(ButtonFor("Magnet")->Group()->interactable);
}

namespace {
// What a purchase shows to the wallet's listeners (the spend) and to the track's subscribers (the
// level-up), each at the moment it hears of it.
struct PurchaseProbe {
    // Has to be set before the probe is registered, because both handlers read through it.
    UpgradeItemData* track = nullptr;
    int levelAtSpend = -1;
    int spent = -1;
    // Starts as true, the opposite of what the test expects, so a spend that is never heard cannot
    // pass as correct.
    bool levelStoredAtSpend = true;
    int levelUps = 0;
    int levelAtLevelUp = -1, storedLevelAtLevelUp = -1, priceAtLevelUp = -1;
    float valueAtLevelUp = 0, storedPriceAtLevelUp = 0;
    void OnSpent(Orvo::Managers::Events::EventArgs* args) {
        levelAtSpend = track->currentLevel;
        levelStoredAtSpend = Preferences::HasKey("Testlvl");
        spent = dynamic_cast<Orvo::Managers::Events::CurrencyArgs*>(args)->changeAmount;
    }
    void OnLevelUp() {
        ++levelUps;
        levelAtLevelUp = track->currentLevel;
        valueAtLevelUp = track->value;
        priceAtLevelUp = track->CurrentPrice();
        storedLevelAtLevelUp = Preferences::GetInt("Testlvl");
        storedPriceAtLevelUp = Preferences::GetFloat("TestPrice");
    }
};
} // namespace

// The money is taken first, at the old level and for the price without its fraction; the level,
// value and price follow, are stored, and only then do the track's subscribers hear of it.
TEST(Upgrade, APurchaseSpendsTheTruncatedPriceFirstAndAnnouncesTheNewLevelLast) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    // Installed after Boot. Ownership moves into Haptics, so the recorder is fetched back through
    // Backend to read its records.
    Engine::Haptics::SetBackend(std::make_unique<Engine::RecordingHapticsBackend>());
    auto* haptics = dynamic_cast<Engine::RecordingHapticsBackend*>(&Engine::Haptics::Backend());
    auto track = Track(50.5f, 10, 1.5f, 2);
    track->Initialize();
    PurchaseProbe probe;
    probe.track = track.get();
    game.Bus()->Register(EventTypes::CurrencySpent,
                         Orvo::Managers::Events::EventListener::Of<&PurchaseProbe::OnSpent>(&probe), false);
    track->OnLevelUp.Add<&PurchaseProbe::OnLevelUp>(&probe);

    // The float price is judged against the money: 50 held does not buy a price of 50.5.
    EventRunner::EarnCurrency(0, 50, false);
    EXPECT_FALSE(track->Upgrade());
    EXPECT_EQ(game.Money(), 50);
    EXPECT_EQ(probe.spent, -1);
    EXPECT_EQ(probe.levelUps, 0);

    // 51 covers 50.5, yet 50 is taken and 1 is left over: the fraction counts when judging the
    // purchase but not when paying.
    EventRunner::EarnCurrency(0, 1, false);
    ASSERT_TRUE(track->Upgrade());
    EXPECT_EQ(probe.spent, 50);
    EXPECT_EQ(game.Money(), 1);
    EXPECT_EQ(probe.levelAtSpend, 0);
    EXPECT_FALSE(probe.levelStoredAtSpend);
    EXPECT_EQ(probe.levelUps, 1);
    EXPECT_EQ(probe.levelAtLevelUp, 1);
    EXPECT_FLOAT_EQ(probe.valueAtLevelUp, track->ValueAt(1));
    EXPECT_EQ(probe.priceAtLevelUp, 58) << "50.5 plus the step 7.5, rounded to 8";
    EXPECT_EQ(probe.storedLevelAtLevelUp, 1);
    // The fraction survives the purchase: 50.5 + 8 = 58.5 is stored while 58 is shown.
    EXPECT_FLOAT_EQ(probe.storedPriceAtLevelUp, 58.5f);
    ASSERT_NE(haptics, nullptr);
    ASSERT_FALSE(haptics->records.empty());
    // The last record is read because earlier events may have left records of their own.
    EXPECT_EQ(haptics->records.back().type, Engine::HapticTypes::Success);
    EXPECT_FLOAT_EQ(track->Progression(), 0.1f);
    // The bus outlives the probe, so both subscriptions are taken back here. Unregister is given a
    // listener built anew from the same method and object.
    track->OnLevelUp.Remove<&PurchaseProbe::OnLevelUp>(&probe);
    game.Bus()->Unregister(EventTypes::CurrencySpent,
                           Orvo::Managers::Events::EventListener::Of<&PurchaseProbe::OnSpent>(&probe));
}

// The win wipes only the store; what the tracks hold follows at the next set-up.
TEST(Upgrade, AWonLevelResetsTheStoreAndLeavesTheTracksAsTheyAreUntilTheNextSetUp) {
    MenuGame game;
    ASSERT_TRUE(game.Boot());
    EventRunner::EarnCurrency(0, 1000, false);
    UpgradeButton* length = ButtonFor("Length");
    length->Upgrade();
    length->Upgrade();
    UpgradeItemData* item = length->Item();
    const float boughtValue = item->value;
    const int boughtPrice = item->CurrentPrice();

    // Raises the win without running a frame, so no level change follows and the state between the
    // win and the next set-up can be seen.
    EventRunner::LevelSuccess();
    // The fallback of -1 tells a stored 0 from a missing key: the win writes the start values and
    // does not delete the entries.
    EXPECT_EQ(Preferences::GetInt("Lengthlvl", -1), 0);
    EXPECT_FLOAT_EQ(Preferences::GetFloat("LengthPrice", -1), item->startPrice);
    EXPECT_EQ(item->currentLevel, 2);
    EXPECT_FLOAT_EQ(item->value, boughtValue);
    EXPECT_EQ(item->CurrentPrice(), boughtPrice);

    // Setting the panel up makes the tracks read the store again, and that is when the reset
    // reaches them.
    Panel()->InitializeUpgrade();
    EXPECT_EQ(item->currentLevel, 0);
    EXPECT_EQ(item->CurrentPrice(), static_cast<int>(item->startPrice));
}
