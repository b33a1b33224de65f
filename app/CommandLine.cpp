#include "app/CommandLine.h"

#include <charconv>
#include <cstring>

namespace {
template <class T> bool ParseNumber(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}
} // namespace

const char* CommandLine::Usage() {
    return "usage: tidewick [--headless] [--frames N] [--seed N] [--prefs PATH] [--analytics PATH] [--log] [--help]\n"
           "  --headless    run without a window, sound device or renderer (fixed 1/60 s frames)\n"
           "  --frames N    stop after N frames\n"
           "  --seed N      seed of the game's random source (default 1)\n"
           "  --prefs PATH  preference store file (default: tidewick/prefs.db in the user's data folder)\n"
           "  --analytics PATH  where level reports are appended as JSON lines\n"
           "                (default: tidewick/analytics.jsonl in the user's data folder)\n"
           "  --log         print developer log lines to standard output\n"
           "  --help        print this text\n";
}

std::optional<CommandLine> CommandLine::Parse(int argc, char** argv, std::string& error) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") cl.headless = true;
        else if (a == "--log") cl.log = true;
        else if (a == "--help" || a == "-h") cl.help = true;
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
            if (!ParseNumber(v, cl.seed)) {
                error = "--seed needs a non-negative whole number, got '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (a == "--prefs") {
            const char* v = value("--prefs");
            if (!v) return std::nullopt;
            cl.prefsPath = v;
        } else if (a == "--analytics") {
            const char* v = value("--analytics");
            if (!v) return std::nullopt;
            cl.analyticsPath = v;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return cl;
}
