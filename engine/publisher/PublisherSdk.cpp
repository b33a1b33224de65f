#include "engine/publisher/PublisherSdk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {

struct LogState {
    std::string overridePath;
    std::string openPath;
    std::ofstream out;
    // One warning per path: analytics trouble must not flood the developer log.
    std::string warnedPath;
};

LogState& State() {
    static LogState state;
    return state;
}

std::string NowUtc() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return text;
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
    std::string path = PublisherSdk::LogPath();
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

} // namespace

void PublisherSdk::GameStarted(int level) { Report("gameStarted", {{"level", level}}); }

void PublisherSdk::GameFinished(bool completed, int score) {
    Report("gameFinished", {{"completed", completed}, {"score", score}});
}

bool PublisherSdk::ShowInterstitial(std::function<void()> /*onCompletion*/, float delay, bool force) {
    // Without an ad network there is no ad whose end could call onCompletion; callers go on when
    // they see false.
    Report("interstitial", {{"delay", delay}, {"force", force}, {"shown", false}});
    return false;
}

void PublisherSdk::Report(const std::string& event, const nlohmann::json& args) {
    nlohmann::json line = {{"event", event},
                           {"args", args.is_null() ? nlohmann::json::object() : args},
                           {"timestamp", NowUtc()},
                           {"session", SessionId()}};
    // Replacing invalid UTF-8 keeps a bad byte in a string from costing the whole line.
    Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void PublisherSdk::SetLogPath(const std::string& path) { State().overridePath = path; }

std::string PublisherSdk::LogPath() {
    const std::string& path = State().overridePath;
    return path.empty() ? DefaultLogPath() : path;
}

std::string PublisherSdk::DefaultLogPath() {
    // XDG asks that a relative XDG_DATA_HOME be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "tidewick" / "analytics.jsonl").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return (fs::path(home) / ".local" / "share" / "tidewick" / "analytics.jsonl").string();
    return (fs::path("tidewick") / "analytics.jsonl").string();
}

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
