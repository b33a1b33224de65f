#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/System.h"
#include "engine/input/PlatformEvent.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/Touch.h"

namespace Engine {

// Turns the pointer events that arrived since the last frame (from the window, or from a scripted
// feed in headless runs) into this frame's touches and mouse buttons. The state it builds in
// BeginFrame holds still for the rest of the frame, so every reader sees the same input.
//
// The mouse is finger 0, and the primary pointer (mouse button 0, mousePosition) follows finger 0,
// so touch code works with a mouse and mouse code works with a finger.
class InputSystem final : public System {
public:
    using PointerOverUIQuery = std::function<bool(glm::vec2)>;

    const char* name() const override { return "Input"; }
    InputSystem();
    ~InputSystem() override;
    // The input system made last and still alive; a plain pointer, as every reader asks each frame.
    static InputSystem* Current();

    void BeginFrame() override;

    // Queued for the next BeginFrame, in the order pushed.
    void PushPlatformEvent(const PlatformEvent& event);
    // Events already past when the script is set are applied on the next frame.
    void SetScript(ScriptedInput script);
    // As SetScript, handing the script set before back in `script`: a caller that builds a script
    // every frame clears the one it gets back and builds the next in its room.
    void SwapScript(ScriptedInput& script);
    void ClearScript();
    const ScriptedInput& script() const { return script_; }

    // Asked once, when a touch begins, whether that point is over the UI. Returns the previous
    // query so a caller can put it back.
    PointerOverUIQuery SetPointerOverUIQuery(PointerOverUIQuery query);

    bool GetMouseButtonDown(int button) const;
    bool GetMouseButton(int button) const;
    bool GetMouseButtonUp(int button) const;
    glm::vec3 mousePosition() const { return {pointer_, 0.f}; }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Throws std::out_of_range for an index past touchCount().
    const Touch& GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }

    static constexpr int kMouseButtons = 3;

private:
    struct Button {
        bool held = false;
        bool down = false;
        bool up = false;
    };
    struct Finger {
        Touch touch;
        glm::vec2 frameStart{0};
    };

    // Returns false when the event cannot take effect this frame and must wait for the next.
    bool Apply(const PlatformEvent& event);
    bool FingerDown(int id, glm::vec2 p);
    bool FingerUp(int id, glm::vec2 p, TouchPhase endPhase);
    void FingerMotion(int id, glm::vec2 p);
    Finger* Find(int id);

    std::vector<PlatformEvent> queued_;
    // Events held back a frame: a finger that comes down and lifts between two frames still shows
    // a Began frame and then an Ended frame, or game code would never see the tap.
    std::vector<PlatformEvent> carried_;
    std::vector<PlatformEvent> frameEvents_;
    // The fingers whose events wait for the next frame, kept between frames as the events are.
    std::vector<int> waiting_;
    ScriptedInput script_;
    size_t scriptCursor_ = 0;
    PointerOverUIQuery overUI_;

    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    Button buttons_[kMouseButtons];
    glm::vec2 pointer_{0};
};

} // namespace Engine
