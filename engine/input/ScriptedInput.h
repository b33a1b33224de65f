#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

namespace Engine {

enum class ScriptedEventKind { Press, Move, Release };

// One finger event of a script, applied at the start of the frame whose Time::frameCount()
// equals `frame` (the first frame of a run is frame 1).
struct ScriptedEvent {
    int64_t frame = 0;
    ScriptedEventKind kind = ScriptedEventKind::Press;
    int fingerId = 0;
    // Screen pixels, origin bottom-left.
    glm::vec2 position{0};
};

// A fixed feed of finger events for headless runs: the autopilot, replays and tests drive the game
// with it exactly as a player's finger would, frame by frame.
//
// File form: {"events": [{"frame": 10, "kind": "press", "x": 540, "y": 900}, ...]} with kinds
// "press", "move" and "release", an optional "finger" (default 0), and "drag", which also takes
// "toFrame", "toX" and "toY" and expands as Drag does. A file's frames lie in 0 to kMaxFrame, its
// fingers in 0 to kMaxFinger, and it expands to at most kMaxEvents events.
class ScriptedInput {
public:
    // A year and more at 60 frames a second: past any run, and a drag's span stays far from overflow.
    static constexpr int64_t kMaxFrame = 2147483647;
    static constexpr int64_t kMaxFinger = 31;
    // About 24 MB of events; a recording of the autopilot's fifty levels holds a fraction of it.
    static constexpr size_t kMaxEvents = 1000000;

    ScriptedInput& Press(int64_t frame, glm::vec2 position, int fingerId = 0);
    ScriptedInput& Move(int64_t frame, glm::vec2 position, int fingerId = 0);
    ScriptedInput& Release(int64_t frame, glm::vec2 position, int fingerId = 0);
    // A whole gesture: the finger comes down at `from` on `fromFrame`, moves in a straight line one
    // step per frame and lifts at `to` on `toFrame`.
    ScriptedInput& Drag(int64_t fromFrame, int64_t toFrame, glm::vec2 from, glm::vec2 to, int fingerId = 0);
    ScriptedInput& Add(const ScriptedEvent& event);

    // In frame order; events of one frame keep the order they were added in.
    const std::vector<ScriptedEvent>& events() const { return events_; }
    bool empty() const { return events_.empty(); }
    // Drops every event and keeps the room they took, for a script rebuilt every frame.
    void Clear() { events_.clear(); }
    // The frame of the last event; 0 for an empty script.
    int64_t lastFrame() const;

    // `source` names the data in error messages. Throws FileError on a malformed event.
    static ScriptedInput FromJson(const nlohmann::json& data, const std::string& source);
    static ScriptedInput Load(const std::string& path);

private:
    std::vector<ScriptedEvent> events_;
};

} // namespace Engine
