#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program's options, as `tidewick --help` prints them.
struct CommandLine {
    bool headless = false;
    int64_t frames = -1;
    uint64_t seed = 1;
    std::string prefsPath;
    std::string analyticsPath;
    std::string inputPath;
    // The window's size in screen coordinates; 0 keeps the window's own default.
    int width = 0;
    int height = 0;
    // Where the last frame's picture is written as PNG; needs the window.
    std::string screenshotPath;
    // Pictures taken during the run: after frame `frame` (1 for the first), into `path`.
    struct TimedScreenshot {
        int64_t frame = 0;
        std::string path;
    };
    std::vector<TimedScreenshot> screenshotsAt;
    // After this frame (1 for the first) the window pauses as Escape pauses it, for pictures of
    // the pause; 0 never.
    int64_t pauseAt = 0;
    bool log = false;
    // Developer readouts (the frame time) over the picture.
    bool debugOverlay = false;
    bool help = false;
    // The autopilot plays, through the scripted finger, until `levels` levels are won.
    bool autoplay = false;
    // Levels to win before the run stops; 0 when not asked (the autopilot then wins one).
    int levels = 0;
    // Where the run's report is written as JSON, and the autopilot's finger in the --input form.
    std::string reportPath;
    std::string recordPath;
    // Checks, at the end of every frame, what must hold however the game is played; the first
    // failure ends the run with exit code 3.
    bool check = false;

    // Empty with `error` set when the arguments are not understood.
    static std::optional<CommandLine> Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
