#include "engine/publisher/PublisherSdk.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {

struct LogState {
    std::string overridePath;
    // The default path as last built, and the XDG_DATA_HOME and HOME it was built from: a report
    // rebuilds it only when one of them has changed.
    std::string defaultPath;
    std::string defaultXdg;
    std::string defaultHome;
    bool defaultBuilt = false;
    std::string openPath;
    std::ofstream out;
    // One warning per path: analytics trouble must not flood the developer log.
    std::string warnedPath;
    // The line being written, kept so that a report in a running game formats into storage it
    // already has.
    std::string line;
};

LogState& State() {
    static LogState state;
    return state;
}

// An ISO 8601 UTC time with milliseconds, "2026-01-02T03:04:05.678Z".
struct UtcStamp {
    char text[64];
};

UtcStamp NowUtc() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    UtcStamp stamp;
    std::snprintf(stamp.text, sizeof stamp.text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return stamp;
}

// XDG asks that a relative XDG_DATA_HOME be ignored, so only an absolute one counts.
const char* UsableXdg() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return xdg && xdg[0] == '/' ? xdg : "";
}
const char* UsableHome() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string BuildDefaultPath(const std::string& xdg, const std::string& home) {
    if (!xdg.empty()) return (fs::path(xdg) / "tidewick" / "analytics.jsonl").string();
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / "tidewick" / "analytics.jsonl").string();
    return (fs::path("tidewick") / "analytics.jsonl").string();
}

const std::string& DefaultPathOf(LogState& s) {
    const char* xdg = UsableXdg();
    const char* home = UsableHome();
    if (!s.defaultBuilt || s.defaultXdg != xdg || s.defaultHome != home) {
        s.defaultXdg = xdg;
        s.defaultHome = home;
        s.defaultPath = BuildDefaultPath(s.defaultXdg, s.defaultHome);
        s.defaultBuilt = true;
    }
    return s.defaultPath;
}

const std::string& LogPathOf(LogState& s) {
    return s.overridePath.empty() ? DefaultPathOf(s) : s.overridePath;
}

void WarnOnce(LogState& s, const std::string& path, const std::string& why) {
    if (s.warnedPath == path) return;
    s.warnedPath = path;
    Log::Warning("PublisherSdk: cannot write the analytics log " + path + " (" + why +
                 "); reports are dropped");
}

bool OpenLog(LogState& s, const std::string& path) {
    if (s.out.is_open() && s.openPath == path) return true;
    s.out.close();
    s.out.clear();
    s.openPath.clear();
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    s.out.open(path, std::ios::out | std::ios::app);
    if (!s.out.is_open()) {
        WarnOnce(s, path, ec ? ec.message() : "cannot open for appending");
        s.out.clear();
        return false;
    }
    s.openPath = path;
    return true;
}

void Append(const std::string& line) {
    LogState& s = State();
    const std::string& path = LogPathOf(s);
    if (!OpenLog(s, path)) return;
    s.out << line << '\n';
    s.out.flush();
    if (!s.out) {
        WarnOnce(s, path, "write failed");
        // Opened afresh next time, in case the disk has room again.
        s.out.close();
        s.out.clear();
        s.openPath.clear();
    }
}

// One report of a fixed event, formatted into the reused line. Its members come in the order the
// JSON library dumps an object's, by key (args, event, session, timestamp), and its values as the
// library writes them, so the line is byte for byte the one Report would dump for the same
// arguments; the arguments must be added in their keys' order. Event names and keys are plain
// words that need no escaping.
// Room for the longest fixed report, an interstitial with a long delay.
constexpr size_t kLineRoom = 256;

class FixedReport {
public:
    FixedReport() : line_(State().line) {
        // Room for the longest fixed report at once, so a longer line after a short one does not
        // grow it mid-game.
        if (line_.capacity() < kLineRoom) line_.reserve(kLineRoom);
        line_.assign("{\"args\":{");
    }

    FixedReport& Int(const char* key, int value) {
        char text[16];
        auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return Raw(key, std::string_view(text, static_cast<size_t>(end - text)));
    }
    FixedReport& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
    // Widened to double, as the library stores a float; what it cannot write as a number is null.
    FixedReport& Float(const char* key, float value) {
        const double wide = static_cast<double>(value);
        if (!std::isfinite(wide)) return Raw(key, "null");
        char text[64];
        char* end = nlohmann::detail::to_chars(text, text + sizeof text, wide);
        return Raw(key, std::string_view(text, static_cast<size_t>(end - text)));
    }

    void Send(const char* event) {
        line_.append("},\"event\":\"").append(event);
        line_.append("\",\"session\":\"").append(PublisherSdk::SessionId());
        line_.append("\",\"timestamp\":\"").append(NowUtc().text).append("\"}");
        Append(line_);
    }

private:
    FixedReport& Raw(const char* key, std::string_view value) {
        if (line_.back() != '{') line_.push_back(',');
        line_.append("\"").append(key).append("\":").append(value);
        return *this;
    }

    std::string& line_;
};

} // namespace

void PublisherSdk::Initialize() {
    LogState& s = State();
    SessionId();
    s.line.reserve(kLineRoom);
    OpenLog(s, LogPathOf(s));
}

void PublisherSdk::GameStarted(int level) { FixedReport().Int("level", level).Send("gameStarted"); }

void PublisherSdk::GameFinished(bool completed, int score) {
    FixedReport().Bool("completed", completed).Int("score", score).Send("gameFinished");
}

bool PublisherSdk::ShowInterstitial(std::function<void()> /*onCompletion*/, float delay, bool force) {
    // Without an ad network there is no ad whose end could call onCompletion; callers go on when
    // they see false.
    FixedReport().Float("delay", delay).Bool("force", force).Bool("shown", false).Send("interstitial");
    return false;
}

void PublisherSdk::Report(const std::string& event, const nlohmann::json& args) {
    nlohmann::json line = {{"event", event},
                           {"args", args.is_null() ? nlohmann::json::object() : args},
                           {"timestamp", NowUtc().text},
                           {"session", SessionId()}};
    // Replacing invalid UTF-8 keeps a bad byte in a string from costing the whole line.
    Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void PublisherSdk::SetLogPath(const std::string& path) { State().overridePath = path; }

std::string PublisherSdk::LogPath() { return LogPathOf(State()); }

std::string PublisherSdk::DefaultLogPath() { return DefaultPathOf(State()); }

const std::string& PublisherSdk::SessionId() {
    // Not from Engine::Random: drawing from the game's seeded source would change the run.
    static const std::string id = [] {
        std::random_device device;
        std::mt19937_64 gen(
            (static_cast<uint64_t>(device()) << 32) ^ device() ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(gen()));
        return std::string(text);
    }();
    return id;
}

} // namespace Engine
