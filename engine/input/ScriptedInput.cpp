/*
 * Collects finger events and keeps them sorted by frame, whether they come from code or from a
 * JSON file. Calls from code go through Add, which places each event where it belongs at once;
 * FromJson checks a whole file into a local list, sorts it once and only then fills a script. Both
 * paths expand a drag with ExpandDrag, so events_ holds nothing but presses, moves and releases. A
 * bad entry throws FileError with its place and field, and no partly read script comes back.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/FileError.h"
#include "engine/files/JsonFieldReader.h"

namespace Engine {
namespace {

// The frames strictly between `fromFrame` and `toFrame`, counted without the signed overflow that
// `toFrame - fromFrame` hits for frames far apart.
uint64_t FramesBetween(int64_t fromFrame, int64_t toFrame) {
    // Equal or reversed frames must stop here: the unsigned subtraction below would wrap round to
    // a huge count.
    if (toFrame <= fromFrame) return 0;
    // Frames 10 to 13 give 13 - 10 - 1 = 2, the frames 11 and 12.
    return static_cast<uint64_t>(toFrame) - static_cast<uint64_t>(fromFrame) - 1;
}

// Calls `emit` with the events of a drag in frame order: press, one move a frame, release.
template <class Emit>
void ExpandDrag(int64_t fromFrame, int64_t toFrame, glm::vec2 from, glm::vec2 to, int fingerId, Emit&& emit) {
    emit(ScriptedEvent{fromFrame, ScriptedEventKind::Press, fingerId, from});
    const uint64_t moves = FramesBetween(fromFrame, toFrame);
    // The release is the last step, hence one more than the moves: from frame 10 to 13 the moves
    // fall at 1/3 and 2/3 of the way.
    const double span = static_cast<double>(moves + 1);
    for (uint64_t step = 1; step <= moves; ++step) {
        const auto t = static_cast<float>(static_cast<double>(step) / span);
        emit(ScriptedEvent{fromFrame + static_cast<int64_t>(step), ScriptedEventKind::Move, fingerId,
                           glm::mix(from, to, t)});
    }
    // A drag whose toFrame lies before fromFrame lifts on the frame it was pressed, so the release
    // never sorts ahead of its press.
    emit(ScriptedEvent{std::max(fromFrame, toFrame), ScriptedEventKind::Release, fingerId, to});
}

// Compares the frame alone: events of one frame count as equal, which lets upper_bound and
// stable_sort keep their order.
bool ByFrame(const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; }

} // namespace

ScriptedInput& ScriptedInput::Add(const ScriptedEvent& event) {
    // Events mostly come in frame order (the autopilot, recordings): those append.
    if (events_.empty() || events_.back().frame <= event.frame) {
        events_.push_back(event);
        return *this;
    }
    // Finds the first event of a later frame, so the new one lands behind those of its own frame:
    // frame 5 added to 3, 5, 8 goes in just before 8.
    auto at = std::upper_bound(events_.begin(), events_.end(), event, ByFrame);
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
    // Each event goes through Add, so a drag that overlaps events already there is interleaved
    // with them by frame.
    ExpandDrag(fromFrame, toFrame, from, to, fingerId, [this](const ScriptedEvent& e) { Add(e); });
    return *this;
}

// The last element is also the latest, because events_ is kept sorted.
int64_t ScriptedInput::lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

namespace {
using nlohmann::json;

// Reads a required whole number within lo to hi; 10.0 is refused, since JSON holds it as a float.
// hi must not be negative and lo must not be above zero: the unsigned branch compares with hi
// alone.
int64_t IntField(const json& e, const char* name, int64_t lo, int64_t hi, const std::string& source,
                 const std::string& where) {
    auto it = e.find(name);
    if (it == e.end()) throw FileError(source, where, name, "missing");
    if (!it->is_number_integer()) throw FileError(source, where, name, "expected an integer");
    // Read as unsigned first: a number past INT64_MAX would otherwise come back negative.
    const bool inRange = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(hi)
                                                  : it->get<int64_t>() >= lo && it->get<int64_t>() <= hi;
    if (!inRange)
        throw FileError(source, where, name,
                        "expected " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                            it->dump());
    return it->get<int64_t>();
}

float NumberField(const json& e, const char* name, const std::string& source, const std::string& where) {
    auto it = e.find(name);
    if (it == e.end()) throw FileError(source, where, name, "missing");
    if (!it->is_number()) throw FileError(source, where, name, "expected a number");
    const double d = it->get<double>();
    // Converting a double beyond float's range is undefined, so 1e39 is refused before the cast.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw FileError(source, where, name, "the number is too large for a screen position");
    return static_cast<float>(d);
}
} // namespace

ScriptedInput ScriptedInput::FromJson(const json& data, const std::string& source) {
    // The order matters: indexing a const object by a key it lacks is undefined, so contains is
    // asked first.
    if (!data.is_object() || !data.contains("events") || !data["events"].is_array())
        throw FileError(source, "", "events", "expected an array of events");
    const json& events = data["events"];
    std::vector<ScriptedEvent> read;
    auto tooMany = [&](const std::string& where, const std::string& field) {
        return FileError(source, where, field,
                         "the script holds more than " + std::to_string(kMaxEvents) +
                             " events (a drag counts one a frame)");
    };
    // Every entry yields at least one event, so too long an array is refused before any memory is
    // reserved for it.
    if (events.size() > kMaxEvents) throw tooMany("", "events");
    read.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const json& e = events[i];
        const std::string where = "events[" + std::to_string(i) + "]";
        if (!e.is_object()) throw FileError(source, where, "", "expected an object");
        if (!e.contains("kind") || !e["kind"].is_string())
            throw FileError(source, where, "kind", "expected a string");
        const std::string kind = e["kind"].get<std::string>();
        const int64_t frame = IntField(e, "frame", 0, kMaxFrame, source, where);
        const int finger =
            e.contains("finger") ? static_cast<int>(IntField(e, "finger", 0, kMaxFinger, source, where)) : 0;
        const glm::vec2 pos{NumberField(e, "x", source, where), NumberField(e, "y", source, where)};
        if (kind == "press")
            read.push_back({frame, ScriptedEventKind::Press, finger, pos});
        else if (kind == "move")
            read.push_back({frame, ScriptedEventKind::Move, finger, pos});
        else if (kind == "release")
            read.push_back({frame, ScriptedEventKind::Release, finger, pos});
        else if (kind == "drag") {
            const int64_t toFrame = IntField(e, "toFrame", 0, kMaxFrame, source, where);
            const glm::vec2 to{NumberField(e, "toX", source, where), NumberField(e, "toY", source, where)};
            // Counted before it expands, so a drag across years of frames fails at once.
            if (FramesBetween(frame, toFrame) + 2 > kMaxEvents - read.size()) throw tooMany(where, "toFrame");
            // The count above adds 2 for press and release. With 999990 events read there is room
            // for 10: a drag from frame 10 to 19 (8 moves) fits, one to frame 20 does not.
            ExpandDrag(frame, toFrame, pos, to, finger,
                       [&read](const ScriptedEvent& ev) { read.push_back(ev); });
        } else {
            throw FileError(source, where, "kind",
                            "unknown kind '" + kind + "' (press, move, release or drag)");
        }
        // Catches plain events that follow large drags. It also keeps read.size() within
        // kMaxEvents, so the subtraction in the drag check cannot wrap.
        if (read.size() > kMaxEvents) throw tooMany(where, "");
    }
    // One sort for the whole file rather than a sorted insert for each event; stable, so the
    // events of one frame keep the order the file gives them.
    std::stable_sort(read.begin(), read.end(), ByFrame);
    ScriptedInput script;
    // The list is already in frame order, so it can become events_ directly, without passing
    // through Add.
    script.events_ = std::move(read);
    return script;
}

ScriptedInput ScriptedInput::Load(const std::string& path) {
    // The path doubles as the source name, so errors in an event point to the file.
    return FromJson(ReadJsonFile(path, path), path);
}

} // namespace Engine
