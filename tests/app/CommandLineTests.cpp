#include <gtest/gtest.h>

#include <string>

#include "tests/app/ProgramRun.h"

TEST(CommandLine, BadOptionsPrintTheUsageAndExitWithTwo) {
    for (const char* args : {"--bogus", "--frames", "--frames ten", "--frames -3", "--seed x", "--prefs"}) {
        ProgramRun r = RunProgram(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.output.find("usage: tidewick"), std::string::npos) << args << "\n" << r.output;
    }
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
    ProgramRun r = RunProgram("--headless --frames 60 --prefs :memory: --analytics /dev/null",
                       "TIDEWICK_ASSETS=" TIDEWICK_FIXTURE_DIR "/BadCatalogue:" TIDEWICK_ASSET_DIR);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Managers/LevelManager.asset.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("loopStartIndex"), std::string::npos) << r.output;
}
