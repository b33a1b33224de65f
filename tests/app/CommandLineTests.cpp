/*
 * Runs the built program as a child process through RunProgram and judges it by what a caller
 * sees, its exit code and its combined output. Command-line mistakes must end with 2, start-up
 * failures with 1, and runs that finish (or only ask for help) with 0. Runs that boot the game are
 * headless and have a frame limit, so they end by themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "tests/app/ProgramRun.h"

TEST(CommandLine, BadOptionsPrintTheUsageAndExitWithTwo) {
    // An unknown option, options without their value, values of the wrong kind or range, and one
    // pair that is refused together. None of these sets a usable frame limit, so a string that was
    // wrongly accepted could keep RunProgram waiting for the child to exit.
    for (const char* args : {"--bogus", "--frames", "--frames ten", "--frames -3", "--seed x", "--prefs",
                             "--pause-at 0", "--headless --pause-at 5"}) {
        ProgramRun r = RunProgram(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.output.find("usage: tidewick"), std::string::npos) << args << "\n" << r.output;
    }
}

// Outputs that would land in one file (the store overwritten by a report is all progress lost) are
// usage errors before anything is written, however the paths are spelled; so are an empty path and
// a folder. Devices such as /dev/null take any number of writers.
TEST(CommandLine, OutputsThatNameOneFileAreUsageErrorsBeforeAnythingIsWritten) {
    const std::filesystem::path dir =
        ::testing::TempDir() + "/tidewick-outputs-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    // The sub folder has to exist: one case spells its path through sub/../a.json, and another
    // names sub itself as the output.
    std::filesystem::create_directories(dir / "sub");
    const std::string d = dir.string();
    // The target of the link does not exist, so two names must be recognised as one file before
    // there is a file to compare.
    std::filesystem::create_symlink(d + "/a.json", d + "/link.json");
    const char* const quiet = " --headless --frames 5";
    // Each pair holds the arguments and the words the message must contain. Outputs that are not
    // part of the clash go to :memory: or /dev/null, so only the named options can be at fault.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--report " + d + "/p.db --prefs " + d + "/p.db --analytics /dev/null", "--prefs and --report"},
        {"--autoplay --report " + d + "/a.json --record " + d +
             "/sub/../a.json --prefs :memory: --analytics /dev/null",
         "--report and --record"},
        {"--autoplay --report " + d + "/a.json --record " + d +
             "/link.json --prefs :memory: --analytics /dev/null",
         "--report and --record"},
        {"--report " + d + "/a.json --analytics " + d + "/./a.json --prefs :memory:",
         "--analytics and --report"},
        {"--prefs " + d + "/p.db --analytics " + d + "/p.db", "--prefs and --analytics"},
        {"--report \"\" --prefs :memory: --analytics /dev/null", "--report needs a path"},
        {"--analytics " + d + "/sub --prefs :memory:", "--analytics names a folder"},
    };
    for (const auto& [args, words] : cases) {
        ProgramRun r = RunProgram(args + quiet);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(words), std::string::npos) << args << "\n" << r.output;
        // A file written by one case would stay for the next ones too, so the first failure
        // reported is the one that names the culprit.
        for (const char* file : {"p.db", "a.json"})
            EXPECT_FALSE(std::filesystem::exists(dir / file)) << args << " wrote " << file;
    }
    ProgramRun shared =
        RunProgram("--report /dev/null --analytics /dev/null --prefs :memory:" + std::string(quiet));
    EXPECT_EQ(shared.exitCode, 0) << shared.output;
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, HelpPrintsTheUsage) {
    ProgramRun r = RunProgram("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("--prefs PATH"), std::string::npos);
}

TEST(CommandLine, AHeadlessRunBootsTheFirstLevelAndStops) {
    ProgramRun r = RunProgram("--headless --log --frames 120 --prefs :memory: --analytics /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Initialized EventManager"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Level loaded: Scenes/Levels/Level1.scene"), std::string::npos) << r.output;
}

TEST(CommandLine, AStartUpFailureExitsNonZeroWithTheFileAndField) {
    // The shell reads the prefix as an assignment for this one command. BadCatalogue is listed
    // ahead of the real assets, so its catalogue is found first while the rest can still come from
    // the real folder.
    ProgramRun r = RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null",
                              "TIDEWICK_ASSETS=" TIDEWICK_FIXTURE_DIR "/BadCatalogue:" TIDEWICK_ASSET_DIR);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Managers/LevelManager.asset.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("loopStartIndex"), std::string::npos) << r.output;
}

TEST(CommandLine, AScriptedTapOnTheStartPromptStartsTheLevel) {
    // Headless screens are the window's 540 x 960; the prompt sits a little below the middle.
    std::string dir = ::testing::TempDir();
    std::string script = dir + "/tidewick-tap.json";
    std::string analytics = dir + "/tidewick-tap-analytics.jsonl";
    // A report left by an earlier run would be read back as this run's.
    std::remove(analytics.c_str());
    FILE* f = std::fopen(script.c_str(), "w");
    // The tap is at x 270, half of 540, and y 380, which is below the middle at 480 only because y
    // counts up from the bottom. The release at frame 154 leaves 46 of the 200 frames for the
    // start to be recorded.
    std::fputs(
        R"({"events":[{"frame":150,"kind":"press","x":270,"y":380},{"frame":154,"kind":"release","x":270,"y":380}]})",
        f);
    std::fclose(f);
    ProgramRun r = RunProgram("--headless --frames 200 --prefs :memory: --analytics " + analytics +
                              " --input " + script);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    FILE* a = std::fopen(analytics.c_str(), "r");
    ASSERT_NE(a, nullptr) << "no report was written";
    char line[512] = {};
    // Only the first line is read, so the start has to be the first event written.
    ASSERT_NE(std::fgets(line, sizeof line, a), nullptr);
    std::fclose(a);
    EXPECT_NE(std::string(line).find("\"gameStarted\""), std::string::npos) << line;
}

TEST(CommandLine, ABrokenInputScriptIsAStartUpFailure) {
    std::string script = ::testing::TempDir() + "/tidewick-bad-tap.json";
    FILE* f = std::fopen(script.c_str(), "w");
    // This is well-formed JSON with a word where the frame number belongs, so the failure comes
    // from checking the field and not from parsing. The option itself is fine, hence exit 1 and
    // not 2.
    std::fputs(R"({"events":[{"frame":"soon","kind":"press","x":1,"y":1}]})", f);
    std::fclose(f);
    ProgramRun r =
        RunProgram("--headless --frames 10 --prefs :memory: --analytics /dev/null --input " + script);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("frame"), std::string::npos) << r.output;
}
