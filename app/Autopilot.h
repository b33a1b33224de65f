#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/input/ScriptedInput.h"

namespace Engine {
class GameObject;
}

namespace App {

// Plays Tidewick as a person would, with one finger on the screen and eyes on it: it taps the
// start prompt aiming the cast at a big object, holds and drags to steer the magnet toward the
// big objects it can see, buys an upgrade it can afford between rounds by tapping its button, and
// taps the win panel's button. It reads only what ScreenReader shows and acts only through the
// input layer's scripted finger, so every run can be recorded and played back.
//
// At the end of each frame it decides the finger's events for the next one. Its waits are game
// seconds, so a headless run (fixed frames, no sleeping) plays the same game as fast as the
// machine goes, and the same seed gives the same run.
class Autopilot {
public:
    // Decides the finger events of frame `nextFrame` and hands them to the input layer.
    void Step(int64_t nextFrame);

    // Every event it has played, in the `--input` file form.
    const Engine::ScriptedInput& recording() const { return recording_; }
    std::string WriteRecording(const std::string& path) const;

    static constexpr int kFinger = 0;

private:
    enum class Phase { Waiting, Casting, Steering };

    void Press(glm::vec2 at);
    void Move(glm::vec2 to);
    void Release();
    void Tap(glm::vec2 at);

    bool HandleTap();
    bool HandleWinPanel(float now);
    bool HandlePrompt(float now);
    void Steer(float now);
    // A finger comes down for a drag that steers the magnet at `magnet`.
    bool BeginDrag(const glm::vec3& magnet);
    // The upgrade button worth a tap now, when one can be afforded.
    Engine::GameObject* ChooseUpgrade() const;
    glm::vec2 AimPoint() const;
    glm::vec2 DragStartPoint() const;
    // The big objects still in the water that the camera shows, where they are. Read every frame
    // into buffers kept from frame to frame.
    const std::vector<glm::vec3>& BigObjectsSeen() const;

    mutable std::vector<Engine::GameObject*> bigObjects_;
    mutable std::vector<glm::vec3> seen_;
    // Looked up again only once it is gone.
    Engine::Ref<Engine::GameObject> prompt_;
    // The same for the magnet, whose tag search walks every object of every scene.
    Engine::Ref<Engine::GameObject> magnet_;
    Engine::ScriptedInput frame_;
    Engine::ScriptedInput recording_;
    int64_t nextFrame_ = 0;

    Phase phase_ = Phase::Waiting;
    bool fingerDown_ = false;
    glm::vec2 finger_{0};
    int64_t releaseTapAt_ = -1;

    std::optional<float> promptSince_;
    std::optional<float> winSince_;
    bool boughtThisPause_ = false;
    float nextActionAt_ = 0;
    float castAt_ = 0;

    // The drag: where the finger came down and where the magnet showed on screen then. The game
    // steers toward that screen point moved by the finger since, so the finger is placed to put
    // that point over the spot the magnet should go.
    glm::vec2 pressFinger_{0};
    glm::vec2 pressMagnet_{0};
    bool wentUnder_ = false;
    // The finger is off so that the magnet fetches a big object its field holds.
    bool fetching_ = false;
    float fetchSince_ = 0;
    float noFetchUntil_ = 0;
    // Where the last cast came down: the reach of the line, as a player remembers it.
    std::optional<float> lastLandingZ_;
};

} // namespace App
