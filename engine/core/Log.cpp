#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Engine {
namespace {
// The history holds at most this many lines and this many bytes of text; when either is full, the
// older half of the lines makes room.
constexpr size_t kMaxLines = 20000;
constexpr size_t kTextBytes = size_t(1) << 20;
// A line longer than this (none the game writes) is cut, so one line never takes the whole store.
constexpr size_t kMaxLineBytes = 4096;

struct LogState {
    bool echo = false;
    std::vector<Log::Line> lines;
    // Left uninitialised: the pages are only touched as lines fill them.
    std::unique_ptr<char[]> text;
    size_t used = 0;
    Log::Sink sink;
};

LogState& State() {
    static LogState state;
    return state;
}

void DropOlderHalf(LogState& s) {
    const size_t dropped = std::max<size_t>(1, s.lines.size() / 2);
    s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(dropped));
    if (s.lines.empty()) {
        s.used = 0;
        return;
    }
    // The kept lines' text lies in one run at the end of the store; it moves to the front.
    const char* from = s.lines.front().text.data();
    const size_t bytes = s.used - static_cast<size_t>(from - s.text.get());
    std::memmove(s.text.get(), from, bytes);
    char* at = s.text.get();
    for (auto& line : s.lines) {
        line.text = LogText(at, line.text.size());
        at += line.text.size();
    }
    s.used = bytes;
}

// The text stored in the history, after making room for it.
LogText Store(LogState& s, std::string_view text) {
    if (!s.text) {
        s.text.reset(new char[kTextBytes]);
        s.lines.reserve(kMaxLines);
    }
    text = text.substr(0, kMaxLineBytes);
    // A line that quotes one already in the store is copied out first: making room moves the store.
    char quoted[kMaxLineBytes];
    if (text.data() >= s.text.get() && text.data() < s.text.get() + kTextBytes) {
        std::memcpy(quoted, text.data(), text.size());
        text = std::string_view(quoted, text.size());
    }
    while (!s.lines.empty() && (s.lines.size() >= kMaxLines || s.used + text.size() > kTextBytes))
        DropOlderHalf(s);
    char* at = s.text.get() + s.used;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    s.used += text.size();
    return LogText(at, text.size());
}
} // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    s.lines.push_back({level, Store(s, text)});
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
void Log::Clear() {
    State().lines.clear();
    State().used = 0;
}
void Log::SetSink(Sink sink) { State().sink = std::move(sink); }

bool Log::Contains(std::string_view fragment) { return Count(fragment) > 0; }

int Log::Count(std::string_view fragment) {
    int n = 0;
    for (auto& l : State().lines)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace Engine
