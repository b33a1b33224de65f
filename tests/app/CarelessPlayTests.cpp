#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/prefs/PreferenceStore.h"
#include "tests/app/ProgramRun.h"

// Played as a newcomer plays: let go in the middle of the lane, hold again, tap off-centre. The
// program's own checks (--check) watch every frame; a broken rule ends the run with exit code 3.
namespace {

const std::string kFixtures = TIDEWICK_FIXTURE_DIR "/Careless/";

class CarelessPlay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tidewick-careless-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }

    // A store as a player has it after buying three LENGTH, two MAGNET and one INCOME: a magnet
    // whose field reaches far enough to gather a crowd of coins round it.
    std::string UpgradedStore(const std::string& name) const {
        const std::string path = File(name);
        auto store = Engine::PreferenceStore::Open(path);
        store->SetInt("Lengthlvl", 3);
        store->SetInt("Magnetlvl", 2);
        store->SetInt("Incomelvl", 1);
        store->SetInt("TutorialEnd", 1);
        return path;
    }

    std::filesystem::path dir_;
};

std::string Args(const std::string& input, const std::string& prefs, int frames) {
    return "--check --log --analytics /dev/null --input " + kFixtures + input + " --prefs " + prefs +
           " --frames " + std::to_string(frames);
}

// Where the log says the magnet came down: "Magnet in the water at x -2.08, z 67.50".
std::string Landing(const std::string& log) {
    std::smatch m;
    static const std::regex line("Magnet in the water at x [-0-9.]+, z [-0-9.]+");
    return std::regex_search(log, m, line) ? m.str() : std::string();
}

void ExpectTheRoundEnded(const ProgramRun& run, const std::string& mode) {
    EXPECT_EQ(run.exitCode, 0) << mode << "\n" << run.output;
    const size_t landed = run.output.find("Magnet in the water");
    ASSERT_NE(landed, std::string::npos) << mode << "\n" << run.output;
    EXPECT_NE(run.output.find("Reel", landed), std::string::npos) << mode << ": the round never ended\n"
                                                                  << run.output;
    EXPECT_NE(run.output.find("Round over", landed), std::string::npos) << mode << "\n" << run.output;
}

} // namespace

// The magnet used to be lifted out of the water by the coins its field drew against it from below
// (the field pulls the coins and nothing pulls back), and flew off over the walls while it coasted;
// a second hold then drove it past the rod for ever. Now it stays in its lane's water and the
// second hold brings it home.
TEST_F(CarelessPlay, AHoldAfterLettingGoMidLaneBringsTheMagnetHome) {
    ExpectTheRoundEnded(
        RunProgram("--headless " + Args("HoldAgainAfterLettingGo.json", UpgradedStore("long.db"), 5200)),
        "headless, let go after 5 s, held again for 40 s");
    // The same in the window, on a small screen so that software GL keeps up with real time.
    const std::string small = " --width 270 --height 480 ";
    ExpectTheRoundEnded(RunProgram("--headless" + small +
                                   Args("LetGoMidLaneSmallScreen.json", UpgradedStore("short.db"), 2500)),
                        "headless, let go after 4.7 s");
    std::string skipped;
    // A picture at the last frame makes the window step in fixed frames, as the headless run does.
    auto windowed =
        RunWindowed(small + Args("LetGoMidLaneSmallScreen.json", UpgradedStore("window.db"), 2500) +
                        " --screenshot-at 2500:" + File("last.png"),
                    skipped);
    if (!windowed) GTEST_SKIP() << "no GL display here:" << skipped;
    ExpectTheRoundEnded(*windowed, "in the window");
}

// Headless the screen is the window's default 540 x 960, so a tap left of the middle lands the
// cast at the same spot in both modes, and a file recorded in one replays in the other.
TEST_F(CarelessPlay, OneInputFileLandsTheMagnetAtTheSamePlaceHeadlessAndInTheWindow) {
    const ProgramRun headless =
        RunProgram("--headless " + Args("TapLeftOfCentre.json", File("headless.db"), 420));
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    const std::string landing = Landing(headless.output);
    ASSERT_FALSE(landing.empty()) << headless.output;
    EXPECT_EQ(landing.find("at x 0.00"), std::string::npos)
        << "a tap left of the middle lands left: " << landing;

    std::string skipped;
    auto windowed = RunWindowed(Args("TapLeftOfCentre.json", File("window.db"), 420) +
                                    " --screenshot-at 420:" + File("w.png"),
                                skipped);
    if (!windowed) GTEST_SKIP() << "no GL display here:" << skipped;
    EXPECT_EQ(Landing(windowed->output), landing) << windowed->output;

    // Asked for, headless takes another size too.
    const ProgramRun wide = RunProgram("--headless --width 1080 --height 1920 " +
                                       Args("TapLeftOfCentre.json", File("wide.db"), 420));
    ASSERT_EQ(wide.exitCode, 0) << wide.output;
    EXPECT_NE(Landing(wide.output), landing) << "the same pixels are further left on a wider screen";
}

// Faults careless sessions found, each kept as its first seconds and its starting store. On the
// landed tree before the mends each broke a check.
TEST_F(CarelessPlay, SessionsThatOnceBrokeARuleNowKeepEveryRule) {
    struct Case {
        const char* what;
        const char* input;
        const char* storeFile;
        std::vector<std::pair<const char*, int>> store;
        int frames;
        int seed;
    };
    const Case cases[] = {
        // The strongest field flung coins at the bed faster than a step could stop them.
        {"coins flung through the lane bed",
         "FlungCoins.json",
         "flung.db",
         {{"Magnetlvl", 7}, {"TutorialEnd", 1}},
         800,
         1},
        // At Income 4 the lane's rows carry on past where the walls used to end.
        {"coins laid past the lane's far end",
         "FlungCoins.json",
         "income.db",
         {{"Incomelvl", 4}, {"TutorialEnd", 1}},
         200,
         1},
        // Steered into a side wall with a big object in reach, the magnet crawled along it held by
        // the wall's friction, and a 60 s hold did not bring it home.
        {"the magnet pinned to a side wall",
         "PinnedToTheWall.json",
         "pinned.db",
         {{"Lengthlvl", 12}, {"Magnetlvl", 8}, {"Level", 7}, {"TutorialEnd", 1}},
         6927,
         10681},
    };
    for (const Case& c : cases) {
        const std::string prefs = File(c.storeFile);
        {
            auto store = Engine::PreferenceStore::Open(prefs);
            for (auto [key, value] : c.store)
                store->SetInt(key, value);
        }
        const ProgramRun run =
            RunProgram("--headless --seed " + std::to_string(c.seed) + " " + Args(c.input, prefs, c.frames));
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    }
}

// The level is in a second before the loading screen opens on it; taps in that second do not cast.
TEST_F(CarelessPlay, TapsBeforeTheLevelShowsDoNotCast) {
    const ProgramRun run = RunProgram("--headless " + Args("TapStormAtStart.json", ":memory:", 300));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t shown = run.output.find("Scene unloaded: LevelLoaderScene");
    const size_t cast = run.output.find("Cast");
    ASSERT_NE(shown, std::string::npos) << run.output;
    ASSERT_NE(cast, std::string::npos) << "a tap once the level shows casts\n" << run.output;
    EXPECT_GT(cast, shown) << run.output;
}
