#pragma once
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

// What the real program printed and how it ended.
struct ProgramRun {
    int exitCode;
    std::string output;
};

// Runs the real program, as a player or a script would, behind `prefix` (environment settings or a
// wrapper such as xvfb-run), and collects what it prints.
inline ProgramRun RunProgram(const std::string& args, const std::string& prefix = "") {
    std::string cmd = prefix + " " TIDEWICK_BINARY_PATH " " + args + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline constexpr const char* kNoDisplay = "no display: running headless";

// A windowed run on a display that needs no hardware: SDL's offscreen driver, else a virtual X
// server. Empty with `skipped` filled in when neither gives the program a GL window, which is
// the machine's lack and not the program's.
inline std::optional<ProgramRun> RunWindowed(const std::string& args, std::string& skipped) {
    std::vector<std::string> prefixes = {"SDL_VIDEODRIVER=offscreen"};
    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0) prefixes.push_back("xvfb-run -a");
    for (const std::string& prefix : prefixes) {
        ProgramRun run = RunProgram(args, prefix);
        if (run.output.find(kNoDisplay) == std::string::npos) return run;
        skipped += "\n" + prefix + ": " + run.output.substr(run.output.find(kNoDisplay));
    }
    return std::nullopt;
}
