#include "app/AutoplaySession.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"

namespace App {
namespace {
// No level of the catalogue takes a player this long; an autopilot still at it is stuck.
constexpr double kLevelGiveUp = 30 * 60.0;
} // namespace

AutoplaySession* AutoplaySession::Attach(Engine::Runtime& runtime, const CommandLine& commandLine) {
    if (!commandLine.autoplay && commandLine.reportPath.empty() && commandLine.levels == 0) return nullptr;
    return runtime.AddSystem(std::unique_ptr<AutoplaySession>(new AutoplaySession(runtime, commandLine)));
}

AutoplaySession::AutoplaySession(Engine::Runtime& runtime, const CommandLine& commandLine)
    : runtime_(runtime), report_(commandLine.levels > 0 ? commandLine.levels : 1),
      reportPath_(commandLine.reportPath), recordPath_(commandLine.recordPath) {
    // Stays null when only a report or a level count is asked for.
    if (commandLine.autoplay) autopilot_ = std::make_unique<Autopilot>();
}

void AutoplaySession::EndFrame() {
    if (runtime_.quitRequested()) return;
    report_.Observe();
    if (report_.Done()) {
        Engine::Log::Info("Autoplay: " + std::to_string(report_.levelsWon()) + " levels won");
        runtime_.Quit();
        return;
    }
    // The clock runs from the last step forward (a level begun or won), so the time between
    // levels counts too: a next level that never comes is given up on like a level never won.
    if (const size_t steps = report_.levels().size() + static_cast<size_t>(report_.levelsWon());
        steps != steps_) {
        steps_ = steps;
        stepAt_ = Engine::Time::time();
    }
    if (Engine::Time::time() - stepAt_ > kLevelGiveUp) {
        const std::string minutes = std::to_string(static_cast<int>(kLevelGiveUp / 60)) + " minutes";
        if (report_.CurrentLevelSeconds() > 0) {
            const auto& level = report_.levels().back();
            gaveUp_ = "the run gave up on level " + std::to_string(level.number) + " (" + level.scene +
                      ") after " + minutes + " of play";
        } else {
            gaveUp_ = "the run gave up after " + minutes + " without a level to play (" +
                      std::to_string(report_.levelsWon()) + " won)";
        }
        runtime_.Quit();
        return;
    }
    if (autopilot_) autopilot_->Step(Engine::Time::frameCount() + 1);
}

// One failed file does not keep the other from being tried, and code never goes back to 0.
int AutoplaySession::Finish() {
    int code = 0;
    if (!reportPath_.empty()) {
        std::string error = report_.Write(reportPath_);
        if (!error.empty()) {
            std::fprintf(stderr, "tidewick: %s\n", error.c_str());
            code = 1;
        }
    }
    if (autopilot_ && !recordPath_.empty()) {
        std::string error = autopilot_->WriteRecording(recordPath_);
        if (!error.empty()) {
            std::fprintf(stderr, "tidewick: %s\n", error.c_str());
            code = 1;
        }
    }
    if (!gaveUp_.empty()) {
        std::fprintf(stderr, "tidewick: %s\n", gaveUp_.c_str());
        code = 1;
    }
    return code;
}

} // namespace App
