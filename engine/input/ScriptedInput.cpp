#include "engine/input/ScriptedInput.h"

#include <algorithm>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/FileError.h"
#include "engine/files/JsonFieldReader.h"

namespace Engine {

ScriptedInput& ScriptedInput::Add(const ScriptedEvent& event) {
    auto at = std::upper_bound(events_.begin(), events_.end(), event.frame,
                               [](int64_t frame, const ScriptedEvent& e) { return frame < e.frame; });
    events_.insert(at, event);
    return *this;
}

ScriptedInput& ScriptedInput::Press(int64_t frame, glm::vec2 position, int fingerId) {
    return Add({frame, ScriptedEventKind::Press, fingerId, position});
}

ScriptedInput& ScriptedInput::Move(int64_t frame, glm::vec2 position, int fingerId) {
    return Add({frame, ScriptedEventKind::Move, fingerId, position});
}

ScriptedInput& ScriptedInput::Release(int64_t frame, glm::vec2 position, int fingerId) {
    return Add({frame, ScriptedEventKind::Release, fingerId, position});
}

ScriptedInput& ScriptedInput::Drag(int64_t fromFrame, int64_t toFrame, glm::vec2 from, glm::vec2 to,
                                   int fingerId) {
    Press(fromFrame, from, fingerId);
    const int64_t span = toFrame - fromFrame;
    for (int64_t f = fromFrame + 1; f < toFrame; ++f)
        Move(f, glm::mix(from, to, static_cast<float>(f - fromFrame) / static_cast<float>(span)), fingerId);
    return Release(std::max(fromFrame, toFrame), to, fingerId);
}

int64_t ScriptedInput::lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

namespace {
using nlohmann::json;

int64_t IntField(const json& e, const char* name, const std::string& source, const std::string& where) {
    auto it = e.find(name);
    if (it == e.end()) throw FileError(source, where, name, "missing");
    if (!it->is_number_integer()) throw FileError(source, where, name, "expected an integer");
    return it->get<int64_t>();
}

float NumberField(const json& e, const char* name, const std::string& source, const std::string& where) {
    auto it = e.find(name);
    if (it == e.end()) throw FileError(source, where, name, "missing");
    if (!it->is_number()) throw FileError(source, where, name, "expected a number");
    return it->get<float>();
}
} // namespace

ScriptedInput ScriptedInput::FromJson(const json& data, const std::string& source) {
    if (!data.is_object() || !data.contains("events") || !data["events"].is_array())
        throw FileError(source, "", "events", "expected an array of events");
    ScriptedInput script;
    const json& events = data["events"];
    for (size_t i = 0; i < events.size(); ++i) {
        const json& e = events[i];
        const std::string where = "events[" + std::to_string(i) + "]";
        if (!e.is_object()) throw FileError(source, where, "", "expected an object");
        if (!e.contains("kind") || !e["kind"].is_string())
            throw FileError(source, where, "kind", "expected a string");
        const std::string kind = e["kind"].get<std::string>();
        const int64_t frame = IntField(e, "frame", source, where);
        const int finger = e.contains("finger") ? static_cast<int>(IntField(e, "finger", source, where)) : 0;
        const glm::vec2 pos{NumberField(e, "x", source, where), NumberField(e, "y", source, where)};
        if (kind == "press")
            script.Press(frame, pos, finger);
        else if (kind == "move")
            script.Move(frame, pos, finger);
        else if (kind == "release")
            script.Release(frame, pos, finger);
        else if (kind == "drag") {
            const glm::vec2 to{NumberField(e, "toX", source, where), NumberField(e, "toY", source, where)};
            script.Drag(frame, IntField(e, "toFrame", source, where), pos, to, finger);
        } else {
            throw FileError(source, where, "kind",
                            "unknown kind '" + kind + "' (press, move, release or drag)");
        }
    }
    return script;
}

ScriptedInput ScriptedInput::Load(const std::string& path) {
    return FromJson(ReadJsonFile(path, path), path);
}

} // namespace Engine
