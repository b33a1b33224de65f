#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "game/economy/UpgradeButton.h"
#include "game/economy/UpgradePanel.h"
#include "game/gameplay/Collectable.h"
#include "game/gameplay/HookController.h"
#include "game/gameplay/IncrementalManager.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/SmallObjectSpawner.h"
#include "tests/game/GameHarness.h"

using Orvo::GameMechanics::IncrementalIdle::UpgradeButton;
using Orvo::GameMechanics::IncrementalIdle::UpgradeItemData;
using Orvo::GameMechanics::IncrementalIdle::UpgradePanel;
using Orvo::Tidewick::Collectable;
using Orvo::Tidewick::HookController;
using Orvo::Tidewick::IncrementalManager;
using Orvo::Tidewick::MagnetController;
using Orvo::Tidewick::SmallObjectSpawner;

namespace {

// Column centres of a lane 3 either side of the middle with 4 coins a row.
const float kColumnCentres[4] = {-2.25f, -0.75f, 0.75f, 2.25f};

// Trail coins are laid at the root of the scene their pool lives in, in the order laid.
std::vector<Collectable*> TrailCoins() {
    std::vector<Collectable*> coins;
    for (int i = 0; i < Engine::SceneManager::sceneCount(); ++i)
        for (auto* root : Engine::SceneManager::GetSceneAt(i)->GetRootGameObjects())
            if (auto* c = root->GetComponent<Collectable>(); c && !c->BigObject) coins.push_back(c);
    return coins;
}

// The spawn fixture: a lane from z 0 to z 50, rows of 4 coins 5 apart, a magnet and a wheel. No
// upgrades run there, so each test reports the income itself.
class SpawnGame : public GameHarness {
public:
    SpawnGame() : GameHarness({"Spawn"}) {}

    SmallObjectSpawner* Spawner() const { return Engine::Objects::FindObjectOfType<SmallObjectSpawner>(); }
    MagnetController* Magnet() const { return Engine::Objects::FindObjectOfType<MagnetController>(); }
    Engine::Transform* LaneParent() const { return &Engine::Objects::Find("Collectables")->transform(); }
    Collectable* Wheel() const { return Engine::Objects::Find("Wheel")->GetComponent<Collectable>(); }

    // Lane coins in the order they were laid.
    std::vector<Collectable*> LaneCoins() const {
        std::vector<Collectable*> coins;
        for (auto* child : LaneParent()->children())
            if (auto* c = child->gameObject().GetComponent<Collectable>()) coins.push_back(c);
        return coins;
    }
    std::vector<Collectable*> RootCoins() const { return TrailCoins(); }

    // Runs frames until `count` stops changing for a while; returns how much it grew in each
    // frame that it grew.
    template <class F> std::vector<int> GrowthPerFrame(F count, int quietFrames = 30) {
        std::vector<int> growth;
        int last = count(), quiet = 0;
        while (quiet < quietFrames) {
            rt->Frame();
            int now = count();
            if (now != last) {
                growth.push_back(now - last);
                quiet = 0;
            } else {
                ++quiet;
            }
            last = now;
        }
        return growth;
    }
    void LayLane(float level = 0) {
        Spawner()->IncomeUpdate(0, level);
        GrowthPerFrame([&] { return static_cast<int>(LaneCoins().size()); });
    }
};

void ExpectAt(const glm::vec3& actual, const glm::vec3& expected, const std::string& what) {
    EXPECT_LT(glm::length(actual - expected), 1e-4f) << what;
}

// Coin k of a run lies in column k mod 4, within its jitter of the column centre, at height 2.
void ExpectInColumn(const Collectable& coin, int k, const std::string& what) {
    glm::vec3 p = coin.transform().position();
    EXPECT_LE(std::abs(p.x - kColumnCentres[k % 4]), 2.f) << what << " coin " << k;
    EXPECT_FLOAT_EQ(p.y, 2.f) << what << " coin " << k;
    ExpectAt(coin.LastSpawnPoint, p, what + " coin " + std::to_string(k));
    EXPECT_NEAR(coin.transform().localScale().x, 0.65f, 1e-5f) << what << " coin " << k;
}

struct LaneCase {
    const char* name;
    float level;
    float lengthValue;
    std::vector<int> perTick;
};

class SpawnLane : public ::testing::TestWithParam<LaneCase> {};

} // namespace

// The lane takes trunc((5 level + rows P) / 5) ticks of five coins, rows 5 apart from the start
// marker; a longer line adds part rows that only count once multiplied, and each Income level
// adds five coins that carry the rows on past the end marker.
TEST_P(SpawnLane, LaysFiveCoinsATickRowAfterRow) {
    const auto& c = GetParam();
    SpawnGame game;
    ASSERT_TRUE(game.Boot());
    game.Spawner()->lengthValue = c.lengthValue;
    game.Spawner()->IncomeUpdate(0, c.level);
    auto growth = game.GrowthPerFrame([&] { return static_cast<int>(game.LaneCoins().size()); });
    EXPECT_EQ(growth, c.perTick);

    auto coins = game.LaneCoins();
    for (size_t k = 0; k < coins.size(); ++k) {
        int row = static_cast<int>(k) / 4 + 1;
        EXPECT_LE(std::abs(coins[k]->transform().position().z - 5.f * row), 1.f) << "coin " << k;
        ExpectInColumn(*coins[k], static_cast<int>(k), "lane");
        EXPECT_EQ(coins[k]->gameObject().tag(), "Coin");
        EXPECT_FALSE(coins[k]->MyRigidbody->isKinematic()) << "laid coins are live";
    }
    EXPECT_TRUE(game.RootCoins().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Spawn, SpawnLane,
    ::testing::Values(LaneCase{"TenRowsOfFour", 0, 0, std::vector<int>(8, 5)},
                      LaneCase{"PartRowOfLineLengthIsCutOff", 0, 25, std::vector<int>(8, 5)},
                      LaneCase{"IncomeOneCarriesOnPastTheEnd", 1, 0, std::vector<int>(9, 5)}),
    [](const auto& info) { return std::string(info.param.name); });

// After the lane, each income report lays a zig-zag trail of trunc(2 level + 10) coins, one a
// tick, each its own row 5 further on; a new report stops a trail where it is and starts again.
TEST(Spawn, IncomeTrailZigZagsFromTheStartAndRestartsOnTheNextReport) {
    SpawnGame game;
    ASSERT_TRUE(game.Boot());
    game.LayLane();
    size_t lane = game.LaneCoins().size();

    game.Spawner()->IncomeUpdate(0, 3);
    auto growth = game.GrowthPerFrame([&] { return static_cast<int>(game.RootCoins().size()); });
    EXPECT_EQ(growth, std::vector<int>(16, 1));
    auto trail = game.RootCoins();
    ASSERT_EQ(trail.size(), 16u);
    for (size_t k = 0; k < trail.size(); ++k) {
        EXPECT_LE(std::abs(trail[k]->transform().position().z - 5.f * static_cast<float>(k + 1)), 1.f) << k;
        ExpectInColumn(*trail[k], static_cast<int>(k), "trail");
    }
    EXPECT_EQ(game.LaneCoins().size(), lane) << "a trail does not touch the lane";

    game.Spawner()->IncomeUpdate(0, 3);
    game.RunUntil([&] { return game.RootCoins().size() == 21; }, 100);
    game.Spawner()->IncomeUpdate(0, 0);
    game.GrowthPerFrame([&] { return static_cast<int>(game.RootCoins().size()); });
    auto coins = game.RootCoins();
    ASSERT_EQ(coins.size(), 16u + 5u + 10u);
    for (size_t k = 21; k < coins.size(); ++k)
        EXPECT_LE(std::abs(coins[k]->transform().position().z - 5.f * static_cast<float>(k - 21 + 1)), 1.f)
            << k;
}

namespace {

struct RelayCase {
    const char* name;
    int coins;
    // Where in the catch the wheel sits, or -1 for none.
    int wheelAt;
    // Entries taken off the end of the recycle list by someone else after the first tick.
    int takenMeanwhile;
};

class SpawnRelay : public ::testing::TestWithParam<RelayCase> {};

} // namespace

// After a payout every small coin of the reel goes back to where it was first laid, two a tick
// and the odd one out on a last tick; big objects are only dropped from the list. A list that
// shrinks under the run ends it early without a fault.
TEST_P(SpawnRelay, LaysEveryCaughtCoinBack) {
    const auto& c = GetParam();
    SpawnGame game;
    ASSERT_TRUE(game.Boot());
    game.LayLane();
    Engine::Log::Clear();

    // The reel: coins gathered under the magnet, then shrunk away by the payout.
    auto lane = game.LaneCoins();
    std::vector<Collectable*> caught(lane.begin(), lane.begin() + c.coins);
    auto& queue = game.Magnet()->CatchObjects;
    for (auto* coin : caught) {
        coin->transform().SetParent(&game.Magnet()->transform(), true);
        coin->transform().SetPosition(game.Magnet()->transform().position());
        coin->transform().SetLocalScale(glm::vec3(0));
        queue.emplace_back(coin);
    }
    Collectable* wheel = game.Wheel();
    glm::vec3 wheelAt = wheel->transform().position();
    if (c.wheelAt >= 0) queue.insert(queue.begin() + c.wheelAt, Engine::Ref<Collectable>(wheel));
    const size_t n = queue.size();

    game.Spawner()->UpdateSmallObject();
    std::vector<int> taken;
    bool shrunk = false;
    while (!queue.empty() && taken.size() < 20) {
        size_t before = queue.size();
        game.RunUntil([&] { return queue.size() != before; }, 10);
        taken.push_back(static_cast<int>(before - queue.size()));
        if (!shrunk && c.takenMeanwhile > 0) {
            queue.erase(queue.end() - c.takenMeanwhile, queue.end());
            caught.erase(caught.end() - c.takenMeanwhile, caught.end());
            shrunk = true;
        }
    }
    game.rt->RunFrames(10);

    if (c.takenMeanwhile == 0) {
        std::vector<int> twoATickThenTheOddOne(n / 2, 2);
        if (n % 2) twoATickThenTheOddOne.push_back(1);
        EXPECT_EQ(taken, twoATickThenTheOddOne);
        EXPECT_EQ(game.Spawner()->test.size(), n);
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(game.Spawner()->IsRelaying());
    EXPECT_FALSE(Engine::Log::Contains("Exception")) << "the run never reads past the list";
    for (auto* coin : caught) {
        EXPECT_EQ(coin->transform().parent(), game.LaneParent());
        ExpectAt(coin->transform().position(), coin->LastSpawnPoint, "re-laid coin");
        EXPECT_NEAR(coin->transform().localScale().x, 0.65f, 1e-5f);
        EXPECT_TRUE(coin->MyCollider()->enabled()) << "a re-laid coin can be caught again";
    }
    EXPECT_EQ(wheel->transform().position(), wheelAt) << "big objects are never laid again";
}

INSTANTIATE_TEST_SUITE_P(Spawn, SpawnRelay,
                         ::testing::Values(RelayCase{"FiveCoinsAndAWheel", 5, 2, 0},
                                           RelayCase{"OddCountLaysTheLastCoinToo", 7, -1, 0},
                                           RelayCase{"ListShorterThanPlanned", 6, -1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct BadLaneCase {
    const char* scene;
    const char* field;
    int trailCoins;
};

class SpawnBadLane : public ::testing::TestWithParam<BadLaneCase> {};

} // namespace

// Lane data that would divide by zero is reported once when the scene loads, naming the scene,
// the object and the field; the level goes on without what cannot be laid.
TEST_P(SpawnBadLane, IsReportedOnceAndSkipped) {
    const auto& c = GetParam();
    SpawnGame game;
    ASSERT_TRUE(game.Boot());
    Engine::Log::Clear();
    Engine::Scene* scene = game.rt->Scenes().LoadNow(c.scene, Engine::LoadSceneMode::Additive);
    const std::string path = scene->path();
    SmallObjectSpawner* spawner = nullptr;
    for (auto* s : Engine::Objects::FindObjectsOfType<SmallObjectSpawner>())
        if (s->gameObject().scene() == scene) spawner = s;
    ASSERT_NE(spawner, nullptr);

    int reports = 0;
    for (auto& line : Engine::Log::Lines())
        if (line.text.find(path) != std::string::npos) {
            ++reports;
            EXPECT_EQ(line.level, Engine::LogLevel::Warning);
            EXPECT_NE(line.text.find("Level/Spawner"), std::string::npos) << line.text;
            EXPECT_NE(line.text.find(std::string("'") + c.field + "'"), std::string::npos) << line.text;
        }
    EXPECT_EQ(reports, 1);

    size_t rootsBefore = game.RootCoins().size();
    spawner->IncomeUpdate(0, 0);
    spawner->IncomeUpdate(0, 1);
    game.rt->RunFrames(60);
    EXPECT_EQ(game.RootCoins().size() - rootsBefore, static_cast<size_t>(c.trailCoins));
    EXPECT_FALSE(Engine::Log::Contains("Exception"));
}

INSTANTIATE_TEST_SUITE_P(Spawn, SpawnBadLane,
                         ::testing::Values(BadLaneCase{"SpawnNoColumns", "spawnCountWithPositionZ", 0},
                                           BadLaneCase{"SpawnNoRowSpacing", "spawnDistanceZ", 12}),
                         [](const auto& info) { return std::string(info.param.scene); });

namespace {

// The real game's first level with its rig: rod, magnet, spawner and the upgrades.
class UpgradedLevel : public GameHarness {
public:
    IncrementalManager* Upgrades() const { return Engine::Objects::FindObjectOfType<IncrementalManager>(); }
    HookController* Rod() const { return Engine::Objects::FindObjectOfType<HookController>(); }
    MagnetController* Magnet() const { return Engine::Objects::FindObjectOfType<MagnetController>(); }
    SmallObjectSpawner* Spawner() const { return Engine::Objects::FindObjectOfType<SmallObjectSpawner>(); }
    UpgradeButton* ButtonFor(const UpgradeItemData* track) const {
        for (auto& b : Engine::Objects::FindObjectOfType<UpgradePanel>()->UpgradeButtons())
            if (b->Item() == track) return b.Get();
        return nullptr;
    }
    // Waits for the lane and any trail to be laid.
    void Settle() {
        RunUntil([&] { return !Spawner()->IsLayingLane() && !Spawner()->IsLayingTrail(); }, 600);
    }

    // What each track's value must have done to its target.
    void ExpectApplied(int lengthLevel, int magnetLevel, const std::string& when) {
        auto* upgrades = Upgrades();
        ASSERT_NE(upgrades, nullptr);
        float length = upgrades->LengthData()->ValueAt(lengthLevel);
        EXPECT_FLOAT_EQ(upgrades->LengthValue, length) << when;
        EXPECT_FLOAT_EQ(Rod()->LengthValue(), length) << when;
        EXPECT_FLOAT_EQ(Spawner()->lengthValue, length) << when;
        float m = upgrades->MagnetForceData()->ValueAt(magnetLevel);
        EXPECT_FLOAT_EQ(upgrades->MagnetForceValue, m) << when;
        EXPECT_FLOAT_EQ(Magnet()->StandartForce(), m + 1) << when;
        EXPECT_FLOAT_EQ(Magnet()->ForceRadius(), 2 * m + 4) << when;
    }
};

struct StoredTracks {
    const char* name;
    int length, magnet, income;
};

class IncrementalStart : public ::testing::TestWithParam<StoredTracks> {};

} // namespace

// The level starts with the stored levels applied: the rod's cast and the spawner's lane follow
// Length, the magnet's strength and radius follow Magnet, and the lane's coins follow Income.
TEST_P(IncrementalStart, AppliesEveryStoredTrack) {
    const auto& c = GetParam();
    UpgradedLevel game;
    Engine::Preferences::SetInt("Lengthlvl", c.length);
    Engine::Preferences::SetInt("Magnetlvl", c.magnet);
    Engine::Preferences::SetInt("Incomelvl", c.income);
    ASSERT_TRUE(game.Boot());
    game.Settle();
    game.ExpectApplied(c.length, c.magnet, "at level start");

    int lane = 0;
    for (auto* coin : game.Spawner()->CollectableParent()->children())
        lane += coin->gameObject().GetComponent<Collectable>() ? 1 : 0;
    EXPECT_EQ(lane, 5 * game.Spawner()->LaneTickCount(static_cast<float>(c.income)))
        << "the first income report lays the whole lane";
    EXPECT_TRUE(TrailCoins().empty()) << "and no trail";
}

INSTANTIATE_TEST_SUITE_P(IncrementalManager, IncrementalStart,
                         ::testing::Values(StoredTracks{"Fresh", 0, 0, 0}, StoredTracks{"MidLevel", 3, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each purchase applies the new value at once: Length to the rod and the lane, Magnet to the
// field, Income as a trail of trunc(2 level + 10) coins.
TEST(IncrementalManager, AppliesEachPurchaseToItsTarget) {
    UpgradedLevel game;
    ASSERT_TRUE(game.Boot());
    game.Settle();
    Orvo::Managers::Events::EventRunner::EarnCurrency(0, 100000, false);
    auto* upgrades = game.Upgrades();

    game.ButtonFor(upgrades->LengthData())->Upgrade();
    game.ExpectApplied(1, 0, "after a Length purchase");
    game.ButtonFor(upgrades->MagnetForceData())->Upgrade();
    game.ButtonFor(upgrades->MagnetForceData())->Upgrade();
    game.ExpectApplied(1, 2, "after two Magnet purchases");
    EXPECT_TRUE(TrailCoins().empty());

    game.ButtonFor(upgrades->IncomeData())->Upgrade();
    EXPECT_FLOAT_EQ(upgrades->IncomeValue, upgrades->IncomeData()->value);
    game.Settle();
    EXPECT_EQ(TrailCoins().size(), 12u) << "Income 1 lays a trail of 12";
}

// A won level wipes the bought levels; the next level starts from level 0 on every track, and
// its purchases reach its own rod and magnet, not the unloaded level's.
TEST(IncrementalManager, TracksStartAgainAfterALevelIsWon) {
    UpgradedLevel game;
    ASSERT_TRUE(game.Boot());
    game.Settle();
    Orvo::Managers::Events::EventRunner::EarnCurrency(0, 100000, false);
    auto* upgrades = game.Upgrades();
    for (auto* track : {upgrades->LengthData(), upgrades->MagnetForceData(), upgrades->IncomeData()})
        for (int i = 0; i < 2; ++i)
            game.ButtonFor(track)->Upgrade();
    game.ExpectApplied(2, 2, "before the win");
    // Held by reference: the next level's manager may well be made where the freed one was.
    const Engine::Ref<IncrementalManager> first(upgrades);

    ASSERT_TRUE(game.WinAndAdvance());
    game.Settle();
    EXPECT_FALSE(first) << "the won level's manager goes with its level";
    EXPECT_NE(game.Upgrades(), nullptr) << "a new level brings its own manager";
    for (const char* key : {"Lengthlvl", "Magnetlvl", "Incomelvl"})
        EXPECT_EQ(Engine::Preferences::GetInt(key), 0) << key;
    game.ExpectApplied(0, 0, "in the next level");
    EXPECT_TRUE(TrailCoins().empty()) << "Income 0 again: the lane only";

    game.ButtonFor(game.Upgrades()->LengthData())->Upgrade();
    game.ExpectApplied(1, 0, "after a purchase in the next level");
}

// Between rounds the panel is refreshed from the store.
TEST(IncrementalManager, UpdateIncReloadsThePanel) {
    UpgradedLevel game;
    ASSERT_TRUE(game.Boot());
    Engine::Preferences::SetInt("Lengthlvl", 4);
    game.Upgrades()->UpdateInc();
    EXPECT_EQ(game.Upgrades()->LengthData()->currentLevel, 4);
    EXPECT_EQ(game.ButtonFor(game.Upgrades()->LengthData())->LevelText()->text, "4");
}
