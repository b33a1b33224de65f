#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

// Developer log. Lines are always kept in a bounded history (tests read it) and go to standard
// output only when echo is on (`--log`).
class Log {
public:
    struct Line {
        LogLevel level;
        std::string text;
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
