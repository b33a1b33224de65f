#include "engine/core/Log.h"

#include <cstdio>

namespace Engine {
namespace {
constexpr size_t kMaxLines = 20000;

struct LogState {
    bool echo = false;
    std::vector<Log::Line> lines;
    Log::Sink sink;
};

LogState& State() {
    static LogState state;
    return state;
}
} // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    if (s.lines.size() >= kMaxLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxLines / 2);
    s.lines.push_back({level, std::string(text)});
    if (s.echo) {
        const char* prefix = level == LogLevel::Warning ? "warning: "
                             : level == LogLevel::Error ? "error: "
                                                        : "";
        std::FILE* out = level == LogLevel::Info ? stdout : stderr;
        std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        std::fflush(out);
    }
    if (s.sink) s.sink(s.lines.back());
}

void Log::SetEcho(bool on) { State().echo = on; }
bool Log::Echo() { return State().echo; }
const std::vector<Log::Line>& Log::Lines() { return State().lines; }
void Log::Clear() { State().lines.clear(); }
void Log::SetSink(Sink sink) { State().sink = std::move(sink); }

bool Log::Contains(std::string_view fragment) { return Count(fragment) > 0; }

int Log::Count(std::string_view fragment) {
    int n = 0;
    for (auto& l : State().lines)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace Engine
