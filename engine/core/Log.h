#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

// The text of a logged line, in the log's own storage: read it as a string_view, or copy it into a
// std::string to keep it past the moment the history is trimmed or cleared.
struct LogText : std::string_view {
    using std::string_view::string_view;
    LogText(std::string_view text) : std::string_view(text) {}
    operator std::string() const { return std::string(data(), size()); }
};

// Developer log. Lines are always kept in a bounded history (tests read it) and go to standard
// output only when echo is on (`--log`). The history's storage is made once, at the first line,
// so logging during play allocates nothing.
class Log {
public:
    struct Line {
        LogLevel level;
        LogText text;
    };

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    static void SetEcho(bool on);
    static bool Echo();
    static const std::vector<Line>& Lines();
    static void Clear();
    static bool Contains(std::string_view fragment);
    static int Count(std::string_view fragment);

    using Sink = std::function<void(const Line&)>;
    // A sink sees every line; tests and tools use it to watch the log live.
    static void SetSink(Sink sink);
};

} // namespace Engine
