#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace Engine {

// Stands in for the publisher's SDK: the game reports to it where the real one would send its
// analytics and ask for ads. Every report is one compact JSON object on its own line,
//   {"event":"gameStarted","args":{"level":3},"timestamp":"2026-01-02T03:04:05.678Z","session":"…"}
// appended to the analytics log and flushed at once, so a killed run keeps every line it wrote.
// Trouble with the log file is warned about once and never reaches the game.
class PublisherSdk {
public:
    // Opens the log and readies what a report writes with when the game starts, so the first
    // report of a round neither opens a file nor allocates mid-frame. Reports open the log
    // themselves when this was never called or the path has changed since.
    static void Initialize();

    static void GameStarted(int level);
    static void GameFinished(bool completed, int score);
    // Asks for an interstitial ad after `delay` seconds; `force` skips the network's pacing. No ad
    // network is configured, so nothing is shown, `onCompletion` is never called and the answer
    // is false; the request is still logged.
    static bool ShowInterstitial(std::function<void()> onCompletion, float delay, bool force);

    // Any other event, with its arguments (an object, or null for none).
    static void Report(const std::string& event, const nlohmann::json& args);

    // Overrides where the log goes (the program's --analytics PATH); empty goes back to the
    // default: $XDG_DATA_HOME/tidewick/analytics.jsonl, else $HOME/.local/share/tidewick/.
    static void SetLogPath(const std::string& path);
    static std::string LogPath();
    static std::string DefaultLogPath();
    // Random per process, so lines from different runs in one log can be told apart.
    static const std::string& SessionId();
};

} // namespace Engine
