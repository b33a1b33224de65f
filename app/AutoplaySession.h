#pragma once
#include <memory>
#include <string>

#include "app/Autopilot.h"
#include "app/PlayReport.h"
#include "engine/core/System.h"

struct CommandLine;

namespace Engine {
class Runtime;
}

namespace App {

// The autopilot and the report in the frame loop. At the end of every frame the report takes
// note of what happened and the autopilot decides its finger for the next frame; once the levels
// asked for are won the run quits. Works the same in the window (normal speed) and headless (as
// fast as the machine goes).
class AutoplaySession final : public Engine::System {
public:
    // Joins `runtime`'s frame loop when the command line asks for the autopilot, a report or a
    // number of levels; null otherwise. The runtime owns it.
    static AutoplaySession* Attach(Engine::Runtime& runtime, const CommandLine& commandLine);

    const char* name() const override { return "Autoplay"; }
    void EndFrame() override;

    // After the last frame: writes the report and the recording. Returns the program's exit code:
    // 1 when a file cannot be written or the autopilot gave up on a level, else 0.
    int Finish();

    const PlayReport& report() const { return report_; }

private:
    AutoplaySession(Engine::Runtime& runtime, const CommandLine& commandLine);

    Engine::Runtime& runtime_;
    PlayReport report_;
    std::unique_ptr<Autopilot> autopilot_;
    std::string reportPath_;
    std::string recordPath_;
    std::string gaveUp_;
    // Levels begun and won so far, and the game time the last of them came.
    size_t steps_ = 0;
    double stepAt_ = 0;
};

} // namespace App
