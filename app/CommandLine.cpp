/*
 * Turns the program's arguments into a CommandLine, or into an error message and no result at the
 * first thing it cannot accept. Parse walks the arguments once, filling fields as options come;
 * then it refuses options that contradict each other, and last it has CheckFiles compare the files
 * the run would touch. CheckFiles gives each path an Identity, so that two spellings of one file
 * count as a clash. Numbers go through ParseNumber, which takes a text only as a whole, and each
 * option adds its own range test.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

#include "engine/prefs/PreferenceStore.h"
#include "engine/publisher/PublisherSdk.h"

namespace {
namespace fs = std::filesystem;

// Below this the HUD has no room; above it no display or driver is likely to cope.
constexpr int kMinWindowSize = 64;
constexpr int kMaxWindowSize = 16384;

// What a path names, for telling two spellings of one file apart: an existing file by its device
// and inode (a hard link, a symbolic link, "./a" and "a" are one file), a file still to be made by
// its absolute path with the links of its folders (and a dangling link's target) followed.
std::string Identity(const std::string& path) {
    // The overloads taking an error code report trouble through it instead of throwing, so an odd
    // path cannot end the program from here.
    std::error_code ec;
    struct stat status {};
    // stat follows symbolic links, so a link and its target give the same pair of numbers. The
    // "device:inode" form cannot be mistaken for the absolute paths returned below, which start
    // with a slash.
    if (::stat(path.c_str(), &status) == 0)
        return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    fs::path p = fs::absolute(path, ec);
    // Reached when stat fails, as it does for a dangling link. With out.json in /w pointing to
    // data/r.json, p goes from /w/out.json to /w/data/r.json, because a relative target counts
    // from the link's own folder. The limit of eight steps ends the loop when links point at each
    // other in a circle.
    for (int links = 0; links < 8 && fs::is_symlink(fs::symlink_status(p, ec)); ++links) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    // The part of the path that exists has its links resolved, and the rest is only tidied as
    // text, so /w/./a.json and /w/a.json come out equal although neither exists yet.
    return fs::weakly_canonical(p, ec).lexically_normal().string();
}

// A file is written only where it cannot destroy another the run reads or writes: every output
// names a file of its own (the store above all, whose progress another output would overwrite),
// none is a folder, and none is the input script. Devices (/dev/null) take any number of writers.
bool CheckFiles(const CommandLine& cl, std::string& error) {
    // One file of the run: the option to name in a message, the path as given, and whether the run
    // writes it or only reads it.
    struct Named {
        std::string option, path;
        bool written;
    };
    std::vector<Named> files;
    // An empty path means the option was not given, so it adds no entry and cannot clash with
    // another.
    const auto add = [&](const std::string& option, const std::string& path, bool written = true) {
        if (!path.empty()) files.push_back({option, path, written});
    };
    // The store and the analytics log are files of the run even when the defaults choose them.
    const std::string prefs = cl.prefsPath.empty() ? Engine::PreferenceStore::DefaultPath() : cl.prefsPath;
    // ":memory:" is no path on disk, so it is left out of the comparison.
    if (prefs != ":memory:") add("--prefs", prefs);
    add("--analytics", cl.analyticsPath.empty() ? Engine::PublisherSdk::DefaultLogPath() : cl.analyticsPath);
    add("--report", cl.reportPath);
    add("--record", cl.recordPath);
    add("--screenshot", cl.screenshotPath);
    // The frame number becomes part of the option's name, so that a message tells which of several
    // screenshots clashes.
    for (const CommandLine::TimedScreenshot& shot : cl.screenshotsAt)
        add("--screenshot-at " + std::to_string(shot.frame), shot.path);
    add("--input", cl.inputPath, false);
    std::vector<std::string> identities;
    for (const Named& f : files) {
        std::error_code ec;
        const fs::file_status status = fs::status(f.path, ec);
        if (f.written && status.type() == fs::file_type::directory) {
            error = f.option + " names a folder, not a file: " + f.path;
            return false;
        }
        // An existing thing that is not a regular file gets an empty identity, which the
        // comparison below skips. That is how --report /dev/null and --record /dev/null pass
        // together. A path that does not exist yet still gets a real identity.
        const bool shareable = fs::exists(status) && status.type() != fs::file_type::regular;
        identities.push_back(shareable ? std::string() : Identity(f.path));
    }
    // Compares each pair once, with j on the earlier entry, so messages name options in the order
    // they were added. For --report a.json --record ./a.json the error reads "--report and
    // --record name the same file (a.json, ./a.json)"; the second spelling is left out when both
    // are alike.
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (!identities[i].empty() && identities[i] == identities[j] &&
                (files[i].written || files[j].written)) {
                error = files[j].option + " and " + files[i].option + " name the same file (" +
                        files[j].path + (files[j].path == files[i].path ? "" : ", " + files[i].path) +
                        "); each needs a file of its own";
                return false;
            }
    return true;
}

// Succeeds only when the whole text is one number that fits T. "12x" stops before the end, an
// empty text has no digits, and leading spaces or a plus sign are not accepted; a number too large
// for T fails too. A signed T takes a minus sign, so callers must test the range themselves. On
// failure `out` may already hold the leading digits, so it must not be used.
template <class T> bool ParseNumber(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}
} // namespace

// The defaults and rules quoted in this text are plain words, not taken from the constants or
// fields, so a change to either has to be repeated here.
const char* CommandLine::Usage() {
    return "usage: tidewick [--headless] [--frames N] [--seed N] [--prefs PATH] [--analytics PATH]\n"
           "                [--width W --height H] [--screenshot PATH] [--input PATH] [--log] [--help]\n"
           "                [--debug-overlay]\n"
           "                [--autoplay] [--levels N] [--report PATH] [--record PATH]\n"
           "                [--screenshot-at FRAME:PATH]... [--pause-at FRAME] [--check]\n"
           "  --headless    run without a window, sound device or renderer (fixed 1/60 s frames);\n"
           "                without a display the game warns and runs this way by itself\n"
           "  --frames N    stop after N frames\n"
           "  --seed N      seed of the game's random source (default 1)\n"
           "  --prefs PATH  preference store file (default: tidewick/prefs.db in the user's data folder)\n"
           "  --analytics PATH  where level reports are appended as JSON lines\n"
           "                (default: tidewick/analytics.jsonl in the user's data folder)\n"
           "  --width W     the screen's width (default 540), the window's or a headless run's\n"
           "  --height H    the screen's height (default 960), the window's or a headless run's\n"
           "  --screenshot PATH  after the last frame, write the window's picture to PATH as PNG\n"
           "                (needs the window: an error in headless runs)\n"
           "  --screenshot-at FRAME:PATH  after frame FRAME (1 the first), write the picture to PATH;\n"
           "                repeat it for several moments of one run (needs the window); the\n"
           "                run then steps in fixed 1/60 s frames, so a frame is the same moment\n"
           "                on every machine\n"
           "  --pause-at FRAME  after frame FRAME the window pauses as Escape pauses it (needs the\n"
           "                window; for pictures of the pause with --screenshot-at)\n"
           "  --input PATH  play a scripted finger from a JSON file of press, move, release and\n"
           "                drag events at given frames\n"
           "  --autoplay    let the autopilot play: it taps, steers and buys through the scripted\n"
           "                finger, headless as fast as it goes, in the window at normal speed\n"
           "  --levels N    stop once N levels are won (default 1 with --autoplay)\n"
           "  --report PATH write a JSON report of the levels played: rounds, catches, money,\n"
           "                upgrades and times (also for a replay with --input)\n"
           "  --record PATH write the autopilot's finger as an --input file that replays the run\n"
           "  --check       check every frame what must hold however the game is played (the\n"
           "                magnet in its lane, every hold bringing it home, money and coins\n"
           "                accounted for, no warning logged); a failure ends the run with exit 3\n"
           "  --log         print developer log lines to standard output\n"
           "  --debug-overlay  show the developer readouts (frame time) over the picture\n"
           "  --help        print this text\n";
}

// On failure `error` holds the reason and the half-filled result is dropped. A single-valued
// option given twice keeps its last value, while --screenshot-at adds one entry each time. --help
// only sets a flag: the arguments after it are still parsed and can still fail.
std::optional<CommandLine> CommandLine::Parse(int argc, char** argv, std::string& error) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps `i` onto the next argument, so the loop does not read the value as an option; call
        // it once per option. The value is taken whatever it looks like, which lets "--frames -1"
        // reach the range test and get its own message.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // An empty path would write nowhere, or into the working folder under no name.
        auto path = [&](const char* name) -> const char* {
            // A null from `value` passes straight through, keeping the "needs a value" message
            // already set.
            const char* v = value(name);
            if (v && !*v) {
                error = std::string(name) + " needs a path, got an empty one";
                return nullptr;
            }
            return v;
        };
        if (a == "--headless")
            cl.headless = true;
        else if (a == "--log")
            cl.log = true;
        else if (a == "--check")
            cl.check = true;
        else if (a == "--debug-overlay")
            cl.debugOverlay = true;
        else if (a == "--help" || a == "-h")
            cl.help = true;
        else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return std::nullopt;
            if (!ParseNumber(v, cl.frames) || cl.frames < 0) {
                error = "--frames needs a whole number of frames, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return std::nullopt;
            // No range test follows: the field's type decides what is accepted, and for an
            // unsigned type from_chars already refuses a minus sign.
            if (!ParseNumber(v, cl.seed)) {
                error = "--seed needs a non-negative whole number, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (a == "--prefs") {
            const char* v = path("--prefs");
            if (!v) return std::nullopt;
            cl.prefsPath = v;
        } else if (a == "--input") {
            const char* v = path("--input");
            if (!v) return std::nullopt;
            cl.inputPath = v;
        } else if (a == "--analytics") {
            const char* v = path("--analytics");
            if (!v) return std::nullopt;
            cl.analyticsPath = v;
        } else if (a == "--width" || a == "--height") {
            const char* v = value(a.c_str());
            if (!v) return std::nullopt;
            // Both options share one branch; the reference picks the field to fill. The limits
            // themselves are accepted, so 64 passes and 63 does not.
            int& size = a == "--width" ? cl.width : cl.height;
            if (!ParseNumber(v, size) || size < kMinWindowSize || size > kMaxWindowSize) {
                error = a + " needs a whole number of pixels from " + std::to_string(kMinWindowSize) +
                        " to " + std::to_string(kMaxWindowSize) + ", got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--autoplay") {
            cl.autoplay = true;
        } else if (a == "--levels") {
            const char* v = value("--levels");
            if (!v) return std::nullopt;
            // Zero is refused because AutoplaySession reads a count of 0 as the option not being
            // given.
            if (!ParseNumber(v, cl.levels) || cl.levels < 1) {
                error = "--levels needs a whole number of levels, at least 1, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (a == "--report") {
            const char* v = path("--report");
            if (!v) return std::nullopt;
            cl.reportPath = v;
        } else if (a == "--record") {
            const char* v = path("--record");
            if (!v) return std::nullopt;
            cl.recordPath = v;
        } else if (a == "--screenshot") {
            const char* v = path("--screenshot");
            if (!v) return std::nullopt;
            cl.screenshotPath = v;
        } else if (a == "--screenshot-at") {
            const char* v = value("--screenshot-at");
            if (!v) return std::nullopt;
            const std::string text = v;
            // The first colon splits the text, so the path may hold more of them: "30:a:b.png" is
            // frame 30 and path "a:b.png".
            const size_t colon = text.find(':');
            TimedScreenshot shot;
            // The test for a missing colon has to come first. Without it "30" would pass as frame
            // 30, and since npos + 1 wraps to 0, the path would be "30" as well. "30:" fails for
            // its empty path and ":a.png" for its empty frame.
            if (colon == std::string::npos || colon + 1 == text.size() ||
                !ParseNumber(text.substr(0, colon).c_str(), shot.frame) || shot.frame < 1) {
                error = "--screenshot-at needs FRAME:PATH with a frame from 1, got '" + text + "'";
                return std::nullopt;
            }
            shot.path = text.substr(colon + 1);
            cl.screenshotsAt.push_back(std::move(shot));
        } else if (a == "--pause-at") {
            const char* v = value("--pause-at");
            if (!v) return std::nullopt;
            if (!ParseNumber(v, cl.pauseAt) || cl.pauseAt < 1) {
                error = "--pause-at needs a frame from 1, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else {
            // Names must match exactly, so "--frames=10" ends here too; a value is always a
            // separate argument.
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // Rules between options wait until the loop is done, so that their order on the command line
    // makes no difference.
    if (cl.headless && (!cl.screenshotPath.empty() || !cl.screenshotsAt.empty())) {
        error = "screenshots need the window";
        return std::nullopt;
    }
    if (cl.headless && cl.pauseAt > 0) {
        error = "--pause-at pauses the window; it needs the window";
        return std::nullopt;
    }
    if (cl.autoplay && !cl.inputPath.empty()) {
        error = "--autoplay plays its own finger and cannot follow --input as well";
        return std::nullopt;
    }
    // AutoplaySession writes a recording only when it has an autopilot, so without this test the
    // option would silently produce no file.
    if (!cl.recordPath.empty() && !cl.autoplay) {
        error = "--record writes the autopilot's finger; it needs --autoplay";
        return std::nullopt;
    }
    // Comes last because it needs every path in place, and it looks at the disk only once the
    // options agree with each other.
    if (!CheckFiles(cl, error)) return std::nullopt;
    return cl;
}
