/*
 * Plays levels through a harness and checks which one comes next and what survives a restart, a
 * bad stored order or a killed process. Two preference keys carry the state: "Level" holds the
 * progress, which grows by one with each win up to a limit, and "LevelList" holds the play order
 * as JSON. The next level is the entry at the progress modulo the length of the order, which is
 * made again without the tutorial levels when the first pass ends. Preferences can be prepared
 * once the harness exists, but those that matter at start-up must be written before Boot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/files/AssetDatabase.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/Objects.h"
#include "game/levels/GameManager.h"
#include "game/levels/LevelList.h"
#include "game/levels/LevelManager.h"
#include "game/levels/LevelPrefab.h"
#include "tests/game/GameHarness.h"

using namespace Orvo::Managers;
using Engine::Preferences;

namespace {
std::vector<int> StoredOrder() {
    // An order that cannot be read comes back empty, so it fails the comparison instead of being
    // dereferenced.
    auto list = Scene::LevelList::FromJson(Preferences::GetString("LevelList"));
    return list ? list->levels : std::vector<int>{};
}
// Drops the one-letter prefix: "L2" gives 2.
int LevelNumber(const std::string& sceneName) { return std::stoi(sceneName.substr(1)); }
} // namespace

TEST(LevelCycle, TutorialLevelsPlayOnceThenTheRestCycles) {
    GameHarness game({"Cycle10"});
    ASSERT_TRUE(game.Boot());
    EXPECT_FALSE(Preferences::HasKey("Level"));
    EXPECT_EQ(StoredOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The list starts with the level shown before any win, so 17 wins make 18 entries. The last
    // one is 17 mod 7 = 3, level 6 again.
    std::vector<int> played{LevelNumber(game.CurrentLevel())};
    for (int i = 0; i < 17; ++i) {
        ASSERT_TRUE(game.WinAndAdvance());
        played.push_back(LevelNumber(game.CurrentLevel()));
        // Ten wins end the first pass, and at that point the shorter order must already be stored.
        if (Preferences::GetInt("Level") == 10) {
            EXPECT_EQ(StoredOrder(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
        }
    }
    // The first pass plays every level; the renewed order leaves the tutorial out, and the slot
    // keeps counting from the progress value: 10 mod 7 = 3.
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 7, 8, 9, 3, 4, 5, 6}));
    EXPECT_EQ(Preferences::GetInt("Level"), 17);
}

TEST(LevelCycle, ProgressStopsAtTheLastLevelTheStoreHolds) {
    GameHarness game({"Cycle10"});
    ASSERT_TRUE(game.Boot());
    // One below the limit: the first win reaches it, and the second must leave it there and still
    // load a level.
    Preferences::SetInt("Level", LevelManager::kMaxLevel - 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(game.WinAndAdvance());
        EXPECT_EQ(Preferences::GetInt("Level", -1), LevelManager::kMaxLevel) << "win " << i;
        EXPECT_FALSE(game.CurrentLevel().empty());
    }
}

TEST(LevelCycle, AShuffledRenewalPlaysEachLoopLevelOncePerPass) {
    GameHarness game({"Cycle10"});
    ASSERT_TRUE(game.Boot());
    // The catalogue is data shared for the run; switch shuffling on for this run.
    auto* catalogue = game.rt->Assets().Load<LevelManager>("Managers/LevelManager.asset.json");
    auto* flow = MainManager::Instance()->GameManager();
    ASSERT_NE(catalogue, nullptr);
    ASSERT_NE(flow, nullptr);
    Events::LevelLoadedArgs shuffled(3, 10, true, true, true);
    // Handing the arguments straight to the handler changes this game's flow only and leaves the
    // shared catalogue alone.
    flow->LevelLoaded(&shuffled);

    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(game.WinAndAdvance());
    auto order = StoredOrder();
    // The shuffled sequence is not known in advance, so only the content is compared: seven
    // levels, no tutorial ones and no repeats.
    auto sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));

    std::vector<int> pass;
    // Seven wins pass through seven slots in a row, from 10 mod 7 = 3 round to 2, so each entry
    // comes up once, provided the order holds still meanwhile.
    for (int i = 0; i < 7; ++i) {
        pass.push_back(LevelNumber(game.CurrentLevel()));
        ASSERT_TRUE(game.WinAndAdvance());
    }
    std::sort(pass.begin(), pass.end());
    EXPECT_EQ(pass, sorted);
}

TEST(LevelCycle, ARestartReloadsTheSameLevelAndKeepsProgress) {
    GameHarness game({"Cycle10"});
    ASSERT_TRUE(game.Boot());
    ASSERT_TRUE(game.WinAndAdvance());
    std::string before = game.CurrentLevel();
    // Compared as raw text, so any change to the stored order shows.
    std::string order = Preferences::GetString("LevelList");
    ASSERT_TRUE(game.Restart());
    EXPECT_EQ(game.CurrentLevel(), before);
    EXPECT_EQ(Preferences::GetInt("Level"), 1);
    EXPECT_EQ(Preferences::GetString("LevelList"), order);
    // The previous copy of the level is gone; exactly one is loaded.
    int copies = 0;
    for (int i = 0; i < Engine::SceneManager::sceneCount(); ++i)
        if (Engine::SceneManager::GetSceneAt(i)->name() == before) ++copies;
    EXPECT_EQ(copies, 1);
}

struct StoredOrderCase {
    const char* name;
    const char* stored;
    // 0 leaves the key unset, as in a fresh store.
    int level;
    std::vector<int> expected;
    // Only an order that is broken or holds a bad index is logged; a valid one of the wrong length
    // is replaced without this message.
    bool warns;
};

class StoredOrderTest : public ::testing::TestWithParam<StoredOrderCase> {};

TEST_P(StoredOrderTest, IsKeptOrMadeAgain) {
    const auto& c = GetParam();
    GameHarness game({"Cycle10"});
    // The order is read, and kept or replaced, during Boot, so it has to be stored before that.
    Preferences::SetString("LevelList", c.stored);
    if (c.level > 0) Preferences::SetInt("Level", c.level);
    ASSERT_TRUE(game.Boot());
    EXPECT_EQ(StoredOrder(), c.expected);
    EXPECT_EQ(Engine::Log::Contains("not a valid play order"), c.warns);
}

// The length matters only during the first pass of the ten levels: progress 2 is inside it, 12 is
// not. The negative index sits in an order of the right length, so the length alone would not
// reveal it. The lambda turns the case names into test names, which may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    LevelCycle, StoredOrderTest,
    ::testing::Values(
        // Levels were added or removed during the first pass: the order is made again.
        StoredOrderCase{
            "OtherLengthInFirstPass", R"({"levels":[0,1,2]})", 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        // Past the first pass the renewed, shorter order is the right one.
        StoredOrderCase{
            "OtherLengthAfterFirstPass", R"({"levels":[3,4,5,6,7,8,9]})", 12, {3, 4, 5, 6, 7, 8, 9}, false},
        StoredOrderCase{
            "Whitespace", "{ \"levels\" :\n [ 3, 4, 5, 6, 7, 8, 9 ] }", 12, {3, 4, 5, 6, 7, 8, 9}, false},
        StoredOrderCase{"BrokenJson", R"({"levels":[1,2)", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        StoredOrderCase{"WrongShape", R"([1,2,3])", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        StoredOrderCase{"NegativeIndex",
                        R"({"levels":[0,-4,2,3,4,5,6,7,8,9]})",
                        1,
                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelCycle, TemplateLevelsReplaceEachOtherInTheHolderScene) {
    GameHarness game({"PrefabLevels"});
    ASSERT_TRUE(game.Boot());
    // The spelling has to match the logged text exactly.
    EXPECT_TRUE(Engine::Log::Contains("Initalized Level: Level0"));
    ASSERT_TRUE(game.WinAndAdvance());
    auto levels = Engine::Objects::FindObjectsOfType<Scene::LevelPrefab>(true);
    // A single instance shows that the first level was removed and not left beside the second.
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]->gameObject().name(), "Level1");
    EXPECT_EQ(levels[0]->gameObject().scene()->name(), "Holder");
    EXPECT_TRUE(Engine::Log::Contains("Initalized Level: Level1"));
}

TEST(LevelCycle, ProgressSurvivesTheProcessBeingKilled) {
    auto dir = std::filesystem::temp_directory_path() / ("tidewick-cycle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string prefs = (dir / "prefs.db").string();

    // The fork comes before this test makes any harness, so the two processes each open the store
    // for themselves.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first run wins two levels and is killed mid-frame, without any shutdown.
        GameHarness first({"Cycle10"}, prefs);
        bool ok = first.Boot() && first.WinAndAdvance() && first.WinAndAdvance();
        // Leaves at once without the exit handlers copied from the parent. A normal exit also lets
        // the parent tell this failure from the kill, which cannot be caught and so runs no
        // destructors.
        if (!ok) ::_exit(3);
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first run did not get as far as the kill";

    GameHarness second({"Cycle10"}, prefs);
    ASSERT_TRUE(second.Boot());
    EXPECT_EQ(Preferences::GetInt("Level"), 2);
    EXPECT_EQ(second.CurrentLevel(), "L2");
    // The order must have been read back from the store; making a new one would log this line.
    EXPECT_FALSE(Engine::Log::Contains("Create level List"));
    std::filesystem::remove_all(dir);
}
