/*
 * Launches the game as a separate process and checks what it leaves behind: exit code, printed
 * output, JSON report, stored preferences, recorded input and a screenshot. A typical test takes a
 * Scratch folder, builds a command line through Headless, passes it to RunProgram and then reads
 * the files back. The exit code is checked before the files, since they mean little after a failed
 * run. Runs are bounded by a number of levels or of frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Texture2D.h"
#include "tests/app/ProgramRun.h"

namespace {

using nlohmann::json;

// A folder of its own for each test's files, gone when the test ends.
class Scratch {
public:
    // The process id keeps test processes running side by side out of each other's folders.
    // Clearing the folder first removes anything left by an earlier process that had the same id.
    explicit Scratch(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() /
               ("tidewick-autopilot-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~Scratch() { std::filesystem::remove_all(dir_); }
    std::string operator()(const std::string& file) const { return (dir_ / file).string(); }

private:
    std::filesystem::path dir_;
};

// Does not throw on bad input: a missing file gives a null value and malformed text gives a
// discarded one. Neither is an object, so the callers' is_object() check catches both.
json ReadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return json();
    return json::parse(in, nullptr, false);
}

// The report without the fields that measure the machine rather than the game.
json WithoutWallClock(json report) {
    // The report was taken by value, so these erasures leave the caller's copy whole.
    for (auto& level : report["levels"])
        level.erase("wallMilliseconds");
    report["totals"].erase("wallMilliseconds");
    report["totals"].erase("gameSecondsPerWallSecond");
    return report;
}

// The default store lives in memory, so a run starts without saved progress and leaves none for
// the next. Tests that look at the progress afterwards pass a file instead.
std::string Headless(const std::string& args, const std::string& prefs = ":memory:") {
    return "--headless --prefs " + prefs + " --analytics /dev/null " + args;
}

} // namespace

TEST(Autopilot, BadOptionsPrintTheUsageAndExitWithTwo) {
    // Covers missing values, counts that are zero, negative, not numeric or fractional, recording
    // without the autopilot, the autopilot combined with played-back input, and one file named for
    // two outputs.
    for (const char* args : {"--levels", "--levels 0", "--levels -2", "--levels three", "--levels 1.5",
                             "--report", "--record", "--record out.json", "--autoplay --input in.json",
                             "--autoplay --report same.json --record same.json"}) {
        ProgramRun r = RunProgram(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("usage: tidewick"), std::string::npos) << args << "\n" << r.output;
    }
}

TEST(Autopilot, WinsThreeLevelsStoresTheProgressAndReportsThem) {
    Scratch files("three");
    ProgramRun r = RunProgram(
        Headless("--autoplay --levels 3 --seed 7 --report " + files("report.json"), files("prefs.db")));
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // The store is opened again after the process has exited, so these checks see what was really
    // written to disk.
    auto store = Engine::PreferenceStore::Open(files("prefs.db"));
    EXPECT_EQ(store->GetInt("Level", 0), 3);
    EXPECT_EQ(store->GetInt("TutorialEnd", 0), 1) << "the first reel ends the steering hint for good";
    EXPECT_TRUE(store->HasKey("LevelList"));

    json report = ReadJson(files("report.json"));
    ASSERT_TRUE(report.is_object()) << "no report, or not JSON";
    EXPECT_TRUE(report["finished"].get<bool>());
    ASSERT_EQ(report["levels"].size(), 3u);
    // Summed over the levels below and then compared with the totals that the report states for
    // itself.
    int rounds = 0, caught = 0;
    int64_t earned = 0, spent = 0;
    for (size_t i = 0; i < 3; ++i) {
        const json& level = report["levels"][i];
        SCOPED_TRACE("level " + std::to_string(i + 1));
        // Numbers in the report count from 1 while i counts from 0.
        EXPECT_EQ(level["number"], i + 1);
        EXPECT_EQ(level["scene"], "Level" + std::to_string(i + 1))
            << "the tutorial run plays in catalogue order";
        EXPECT_TRUE(level["won"].get<bool>());
        EXPECT_GE(level["layout"].get<int>(), 0);
        EXPECT_GE(level["rounds"].get<int>(), 1);
        EXPECT_EQ(level["roundEarnings"].size(), level["rounds"].get<size_t>());
        EXPECT_GE(level["bigObjectsCaught"].get<int>(), 1);
        EXPECT_GT(level["moneyEarned"].get<int64_t>(), 0);
        EXPECT_GT(level["gameSeconds"].get<double>(), 0);
        EXPECT_TRUE(level["wallMilliseconds"].is_number());
        // The upgrades object maps each track to the number bought, and those counts must add up
        // to upgradesBought.
        int bought = 0;
        for (auto& [track, count] : level["upgrades"].items())
            bought += count.get<int>();
        EXPECT_EQ(level["upgradesBought"].get<int>(), bought);
        rounds += level["rounds"].get<int>();
        caught += level["bigObjectsCaught"].get<int>();
        earned += level["moneyEarned"].get<int64_t>();
        spent += level["moneySpent"].get<int64_t>();
    }
    const json& totals = report["totals"];
    EXPECT_EQ(totals["levelsWon"], 3);
    EXPECT_EQ(totals["rounds"], rounds);
    EXPECT_EQ(totals["bigObjectsCaught"], caught);
    EXPECT_EQ(totals["moneyEarned"], earned);
    EXPECT_EQ(totals["moneySpent"], spent);
    // Money stays between levels: what is left is what came in less what went.
    EXPECT_EQ(store->GetInt("Currency0", 0), earned - spent);
}

TEST(Autopilot, OneSeedGivesOneReportAndAnotherSeedAnotherRun) {
    Scratch files("seed");
    // The lambda uses EXPECT rather than ASSERT because a fatal assertion returns without a value,
    // which does not compile in a function that returns one.
    auto run = [&](const std::string& seed, const std::string& name) {
        ProgramRun r =
            RunProgram(Headless("--autoplay --levels 2 --seed " + seed + " --report " + files(name)));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return WithoutWallClock(ReadJson(files(name)));
    };
    json first = run("11", "a.json");
    // Without this check, two runs that both produced no usable report could compare as equal.
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(run("11", "b.json"), first);
    // The seed lays the coins: another seed plays another game (it still wins).
    json other = run("12", "c.json");
    EXPECT_EQ(other["totals"]["levelsWon"], 2);
    EXPECT_NE(other, first);
}

TEST(Autopilot, ARecordedRunPlaysBackToTheSameReport) {
    Scratch files("replay");
    ProgramRun played = RunProgram(Headless("--autoplay --levels 2 --seed 3 --record " +
                                            files("finger.json") + " --report " + files("played.json")));
    ASSERT_EQ(played.exitCode, 0) << played.output;
    json recording = ReadJson(files("finger.json"));
    ASSERT_TRUE(recording.is_object() && recording["events"].is_array())
        << "the recording is not an --input file";
    // Guards against a recording that is valid JSON but holds next to no input.
    EXPECT_GT(recording["events"].size(), 10u);

    // The recorded events take the place of --autoplay. Seed and level count repeat the first run,
    // because the seed lays the coins and the same finger movements would play out differently on
    // another layout.
    ProgramRun replayed = RunProgram(Headless("--seed 3 --input " + files("finger.json") +
                                              " --levels 2 --report " + files("replayed.json")));
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    json a = WithoutWallClock(ReadJson(files("played.json")));
    ASSERT_TRUE(a.is_object());
    // Makes sure that two complete runs are compared, not two that stopped early in the same way.
    EXPECT_TRUE(a["finished"].get<bool>());
    EXPECT_EQ(WithoutWallClock(ReadJson(files("replayed.json"))), a);
}

TEST(Autopilot, ARunCutShortReportsTheLevelInPlayAsNotFinished) {
    Scratch files("short");
    // At sixty frames a second, 900 frames are 15 seconds of game, too short to win the first
    // level.
    ProgramRun r = RunProgram(Headless("--autoplay --frames 900 --report " + files("report.json")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    json report = ReadJson(files("report.json"));
    ASSERT_TRUE(report.is_object());
    EXPECT_FALSE(report["finished"].get<bool>());
    ASSERT_EQ(report["levels"].size(), 1u);
    EXPECT_FALSE(report["levels"][0]["won"].get<bool>());
    EXPECT_EQ(report["levels"][0]["rounds"], 1) << "15 s in, the first cast is out";
}

// A level whose checker never reels the magnet in: the round cannot end, so after two minutes the
// autopilot taps the restart button and the level comes again, instead of waiting for ever.
TEST(Autopilot, AMagnetThatCannotComeHomeGetsTheLevelRestarted) {
    Scratch files("stuck");
    // 9000 frames are 150 seconds at sixty a second: the two-minute wait runs out in the first
    // attempt, and the second is still open when the frames end, hence two entries in the report.
    // The second argument puts an environment setting before the command, with the fixture folder
    // listed ahead of the normal assets.
    ProgramRun r =
        RunProgram(Headless("--autoplay --frames 9000 --report " + files("report.json"), files("prefs.db")),
                   "TIDEWICK_ASSETS=" TIDEWICK_FIXTURE_DIR "/Autopilot:" TIDEWICK_ASSET_DIR);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    json report = ReadJson(files("report.json"));
    ASSERT_TRUE(report.is_object());
    ASSERT_EQ(report["levels"].size(), 2u) << report.dump(2);
    for (const json& level : report["levels"]) {
        EXPECT_EQ(level["scene"], "NoWayHome");
        EXPECT_EQ(level["number"], 1) << "a restart plays the same level";
        EXPECT_FALSE(level["won"].get<bool>());
    }
    EXPECT_GT(report["levels"][0]["gameSeconds"].get<double>(), 120.0);
    EXPECT_FALSE(report["finished"].get<bool>());
    // Neither attempt was won, so the stored progress has not moved.
    EXPECT_EQ(Engine::PreferenceStore::Open(files("prefs.db"))->GetInt("Level", 0), 0);
}

TEST(Autopilot, InTheWindowItPlaysAtNormalSpeedAndTheScreenshotShowsTheRound) {
    Scratch files("window");
    const std::string shot = files("round.png");
    // About seven seconds at sixty frames a second: the magnet has landed and is being steered back.
    const std::string args =
        "--autoplay --frames 420 --width 360 --height 640 --prefs :memory: --analytics /dev/null"
        " --report " +
        files("report.json") + " --screenshot " + shot;
    std::optional<ProgramRun> run;
    // Ways to get a window without a real screen, tried in order: SDL's offscreen driver, then a
    // virtual X server if xvfb-run is installed.
    std::vector<std::string> prefixes = {"SDL_VIDEODRIVER=offscreen"};
    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0) prefixes.push_back("xvfb-run -a");
    for (const std::string& prefix : prefixes) {
        ProgramRun r = RunProgram(args, prefix);
        // The program falls back to headless when it finds no display and says so in its output.
        // Such a run proves nothing about the window, so the loop keeps the first run without that
        // message.
        if (r.output.find("no display: running headless") == std::string::npos) {
            run = r;
            break;
        }
    }
    // A machine that cannot open a window skips the test instead of failing it.
    if (!run) GTEST_SKIP() << "no GL display here";
    ASSERT_EQ(run->exitCode, 0) << run->output;

    json report = ReadJson(files("report.json"));
    ASSERT_TRUE(report.is_object());
    ASSERT_EQ(report["levels"].size(), 1u);
    EXPECT_EQ(report["levels"][0]["rounds"], 1) << "the screenshot is taken during the first round";
    EXPECT_FALSE(report["levels"][0]["won"].get<bool>());
    // Real time, not as fast as possible: seven seconds of frames play some seconds of game.
    EXPECT_LT(report["totals"]["gameSecondsPerWallSecond"].get<double>(), 3.0);

    auto image = Engine::Texture2D::LoadPng(shot);
    ASSERT_NE(image, nullptr) << run->output;
    EXPECT_EQ(image->width(), 360);
    EXPECT_EQ(image->height(), 640);
    const std::vector<uint8_t>& px = image->pixels();
    size_t differing = 0;
    // Pixels are four bytes each, and each one after the first is compared with the first.
    for (size_t i = 4; i + 4 <= px.size(); i += 4)
        differing += !std::equal(px.begin() + i, px.begin() + i + 4, px.begin());
    // The size is in bytes, so dividing by 40 gives a tenth of the pixels: 360 * 640 * 4 = 921600
    // bytes, and more than 23040 of the 230400 pixels must differ from the first.
    EXPECT_GT(differing, px.size() / 40) << "the screenshot is nearly one flat colour";
}
