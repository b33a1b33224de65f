/*
 * Runs the built program in a real GL window, on whatever display RunWindowed can find, and judges
 * it by its exit code, its output and the PNG files it writes. When no display gives a window, the
 * first windowed run of a test comes back empty and the test is skipped instead of failed. Refused
 * options and the machine without a display need no window, so those checks use RunProgram and run
 * everywhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <vector>

#include "engine/render/Texture2D.h"
#include "tests/app/ProgramRun.h"

namespace {

// Appended straight to other arguments, hence the leading space. The in-memory store also keeps a
// window size saved by another run from reaching these tests.
constexpr const char* kQuietRun = " --prefs :memory: --analytics /dev/null";
// Stands for a machine with no display at all: the X driver is the only one SDL may try, and
// there is no X server to reach.
constexpr const char* kWithoutDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11";

size_t Occurrences(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count as well:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(Window, AWindowedRunScreenshotsItsLastFrameAtTheWindowsSize) {
    const std::string shot = testing::TempDir() + "tidewick_window_screenshot.png";
    std::filesystem::remove(shot);
    std::string skipped;
    auto run = RunWindowed("--frames 120 --width 360 --height 640 --screenshot " + shot + kQuietRun, skipped);
    if (!run) GTEST_SKIP() << "no GL display here:" << skipped;

    ASSERT_EQ(run->exitCode, 0) << run->output;
    auto image = Engine::Texture2D::LoadPng(shot);
    ASSERT_NE(image, nullptr) << "no PNG at " << shot << "\n" << run->output;
    EXPECT_EQ(image->width(), 360);
    EXPECT_EQ(image->height(), 640);
    const std::vector<uint8_t>& px = image->pixels();
    bool varied = false;
    // Pixels are four bytes each. Every pixel from the second on is compared with the first, and
    // the loop stops at the first that differs; a picture of one colour runs to the end and leaves
    // varied false.
    for (size_t i = 4; i + 4 <= px.size() && !varied; i += 4)
        varied = !std::equal(px.begin() + i, px.begin() + i + 4, px.begin());
    EXPECT_TRUE(varied) << "the screenshot is one flat colour";
}

// Several moments of one run, each after its own frame; a frame the run never reaches writes nothing
// and ends the run with exit 1 naming it, as a picture that cannot be written does.
TEST(Window, ScreenshotsAtGivenFramesAreTakenDuringTheRun) {
    const std::string dir = testing::TempDir();
    const std::string early = dir + "tidewick_at_early.png", late = dir + "tidewick_at_late.png",
                      never = dir + "tidewick_at_never.png";
    for (const auto& path : {early, late, never})
        std::filesystem::remove(path);
    std::string skipped;
    // Frame 90 is the last of a 90-frame run and must still be captured, while frame 500 lies
    // beyond the end. The exit code is 1 for the missed picture, yet the two that were reached
    // must be on disk.
    auto run = RunWindowed("--frames 90 --width 180 --height 320 --screenshot-at 2:" + early +
                               " --screenshot-at 90:" + late + " --screenshot-at 500:" + never + kQuietRun,
                           skipped);
    if (!run) GTEST_SKIP() << "no GL display here:" << skipped;

    EXPECT_EQ(run->exitCode, 1) << run->output;
    EXPECT_NE(run->output.find("before frame 500 of --screenshot-at 500:" + never), std::string::npos)
        << run->output;
    auto first = Engine::Texture2D::LoadPng(early), last = Engine::Texture2D::LoadPng(late);
    ASSERT_NE(first, nullptr) << run->output;
    ASSERT_NE(last, nullptr) << run->output;
    EXPECT_EQ(last->width(), 180);
    EXPECT_EQ(last->height(), 320);
    EXPECT_NE(first->pixels(), last->pixels()) << "frame 2, still loading, is not the level at frame 90";
    EXPECT_FALSE(std::filesystem::exists(never));

    // On Linux /dev/full opens normally and fails each write for lack of space, so this reaches
    // the error of writing the picture and not the one of opening its file.
    for (const char* unwritable : {"--screenshot-at 3:/dev/full", "--screenshot /dev/full"}) {
        auto full = RunWindowed(std::string("--frames 5 ") + unwritable + kQuietRun, skipped);
        // A window was already obtained above, so an empty result here is a failure and no longer
        // a reason to skip.
        ASSERT_TRUE(full) << skipped;
        EXPECT_EQ(full->exitCode, 1) << unwritable << "\n" << full->output;
        EXPECT_NE(full->output.find("cannot write the screenshot to /dev/full"), std::string::npos)
            << full->output;
    }

    // Frame 0, a missing frame number, an empty path, a negative frame, and a capture asked of a
    // run without a window. These are refused while the arguments are read, so no display is
    // needed.
    for (const char* bad : {"--screenshot-at 0:x.png", "--screenshot-at x.png", "--screenshot-at 5:",
                            "--screenshot-at -3:x.png", "--headless --screenshot-at 5:x.png"}) {
        ProgramRun r = RunProgram(std::string(bad) + kQuietRun);
        EXPECT_EQ(r.exitCode, 2) << bad << "\n" << r.output;
    }
}

TEST(Window, WithoutADisplayTheGameWarnsOnceAndRunsHeadless) {
    ProgramRun r = RunProgram(std::string("--log --frames 120") + kQuietRun, kWithoutDisplay);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The text must appear exactly once. RunWindowed searches for the same words to decide that a
    // display gave no window, so this also pins the wording that the skips depend on.
    EXPECT_EQ(Occurrences(r.output, kNoDisplay), 1u) << r.output;
    EXPECT_NE(r.output.find("Level loaded: Scenes/Levels/Level1.scene"), std::string::npos) << r.output;
}

TEST(Window, AScreenshotWithoutTheWindowIsAnErrorWithExitTwo) {
    // Writing to /dev/null always succeeds, so the error can only come from the missing window.
    ProgramRun headless =
        RunProgram(std::string("--headless --frames 10 --screenshot /dev/null") + kQuietRun);
    EXPECT_EQ(headless.exitCode, 2) << headless.output;
    EXPECT_NE(headless.output.find("screenshots need the window"), std::string::npos) << headless.output;

    // Without --headless the lack of a window shows only when one is tried. The run must then stop
    // with the same error instead of carrying on headless, as it does when no screenshot was asked
    // for.
    ProgramRun noDisplay =
        RunProgram(std::string("--frames 10 --screenshot /dev/null") + kQuietRun, kWithoutDisplay);
    EXPECT_EQ(noDisplay.exitCode, 2) << noDisplay.output;
    EXPECT_NE(noDisplay.output.find(kNoDisplay), std::string::npos) << noDisplay.output;
    EXPECT_NE(noDisplay.output.find("screenshots need the window"), std::string::npos) << noDisplay.output;
}

TEST(Window, BadWindowSizesPrintTheUsageAndExitWithTwo) {
    for (const char* args : {"--width", "--width wide", "--width 0", "--height -5", "--height 99999"}) {
        ProgramRun r = RunProgram(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.output.find("usage: tidewick"), std::string::npos) << args << "\n" << r.output;
    }
}

// The size a window closes at is the size the next run opens at, unless that run names one.
TEST(Window, TheWindowOpensAtTheSizeItWasLeftAt) {
    const std::string prefs = testing::TempDir() + "tidewick_window_size.db";
    const std::string shot = testing::TempDir() + "tidewick_window_size.png";
    // The store keeps a write-ahead log beside its file; one left by an earlier run that was cut
    // short would bring back the size that run saved.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(prefs + suffix);
    // This test needs a store on disk, because the size has to outlive the process that saved it.
    const std::string quiet = " --analytics /dev/null --prefs " + prefs;
    std::string skipped;
    auto first = RunWindowed("--frames 10 --width 300 --height 500" + quiet, skipped);
    if (!first) GTEST_SKIP() << "no GL display here:" << skipped;
    ASSERT_EQ(first->exitCode, 0) << first->output;

    // The order matters: the run without a size must come first, while 300 x 500 is still what was
    // saved. A run that names 360 x 640 closes at that size and would replace it.
    for (auto [args, width, height] :
         {std::tuple<std::string, int, int>{"", 300, 500}, {" --width 360 --height 640", 360, 640}}) {
        std::filesystem::remove(shot);
        auto run = RunWindowed("--frames 10 --screenshot " + shot + args + quiet, skipped);
        ASSERT_TRUE(run && run->exitCode == 0) << (run ? run->output : skipped);
        auto image = Engine::Texture2D::LoadPng(shot);
        ASSERT_NE(image, nullptr) << run->output;
        EXPECT_EQ(image->width(), width) << args;
        EXPECT_EQ(image->height(), height) << args;
    }
}
