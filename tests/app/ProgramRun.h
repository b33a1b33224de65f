#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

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
