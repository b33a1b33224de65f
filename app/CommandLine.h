#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The program's options, as `tidewick --help` prints them.
struct CommandLine {
    bool headless = false;
    int64_t frames = -1;
    uint64_t seed = 1;
    std::string prefsPath;
    std::string analyticsPath;
    bool log = false;
    bool help = false;

    // Empty with `error` set when the arguments are not understood.
    static std::optional<CommandLine> Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
