#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/physics/Bounds.h"

struct CommandLine;

namespace Engine {
class GameObject;
class Rigidbody;
class Runtime;
class Scene;
} // namespace Engine

namespace Orvo::Managers {
class MainManager;
namespace Events {
struct EventArgs;
}
namespace Pool {
class PoolElement;
}
} // namespace Orvo::Managers

namespace App {

// Watches a run from the inside, at the end of every frame, for what must never happen however
// the game is played: the magnet out of its lane's water, a body at NaN or under the lane bed, a
// hold that does not bring the magnet home, money that does not add up or is not stored, an
// upgrade past its track, a pooled coin gone missing, a warning or an error in the log. The first
// failure ends the run (exit code 3) with what failed, at which frame and game second.
//
// It reads the game's own state rather than the screen: it is the test of the game, not a player.
class InvariantChecker final : public Engine::System {
public:
    // Joins `runtime`'s frame loop when the command line asks for the checks; null otherwise.
    static InvariantChecker* Attach(Engine::Runtime& runtime, const CommandLine& commandLine);
    ~InvariantChecker() override;

    const char* name() const override { return "Invariants"; }
    void EndFrame() override;
    void Shutdown() override;

    // After the last frame: prints the failure, if any. Returns 3 after a failure, else 0.
    int Finish() const;
    const std::string& failure() const { return failure_; }

    // A continuous steering hold longer than this while the magnet is in the water is a round
    // that does not end.
    static constexpr double kHoldSeconds = 60.0;

private:
    explicit InvariantChecker(Engine::Runtime& runtime);

    // The lane a level's magnet must stay in, read from the level's own colliders.
    struct Lane {
        const Engine::Scene* scene = nullptr;
        bool known = false;
        Engine::Bounds walls; // the walls' footprint, x and z
        float bedTop = 0;     // the lane bed's top face
        float bedBottom = 0;  // nothing may fall under this
        float surface = 0;    // the water's surface
    };

    void Fail(const std::string& what);
    void CheckLog();
    void CheckLevel();
    void CheckMoney();
    bool ReadLane(const Engine::Scene& scene);
    void ListenToMoney();
    void OnEarned(Orvo::Managers::Events::EventArgs* args);
    void OnSpent(Orvo::Managers::Events::EventArgs* args);

    Engine::Runtime& runtime_;
    Engine::Ref<Orvo::Managers::MainManager> main_;
    std::string failure_;
    std::vector<std::string> logged_;
    Lane lane_;
    std::vector<Engine::Ref<Engine::Rigidbody>> bodies_;
    std::vector<Engine::Ref<Orvo::Managers::Pool::PoolElement>> coins_;
    std::vector<const Engine::GameObject*> waiting_;
    int64_t sinceScan_ = 0;
    double holdSeconds_ = 0;
    size_t coinsSeen_ = 0;

    bool listening_ = false;
    bool moneyKnown_ = false;
    int64_t moneyExpected_ = 0;
};

} // namespace App
