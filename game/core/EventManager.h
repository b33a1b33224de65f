#pragma once
#include <array>
#include <vector>

#include "engine/core/Listener.h"
#include "game/core/EventArgs.h"
#include "game/core/EventTypes.h"

namespace Orvo::Managers::Events {

// A listener is one method of one object; two listeners for the same method of the same object
// are equal, which is what Unregister and the level-end removal rely on.
using EventListener = Engine::Listener<EventArgs*>;

// One entry of an automatic-removal list.
struct EventCallback {
    EventTypes eventType;
    EventListener callback;
    EventCallback(EventTypes eventType, EventListener callback) : eventType(eventType), callback(callback) {}
};

// The game's event bus. Listeners run in registration order, on a snapshot taken when the raise
// begins. Per-level listeners register with automatic removal and are dropped at every
// LevelFinish and LevelRestart; the managers that live for the whole run register without it.
class EventManager {
public:
    using Chain = std::vector<EventListener>;

    EventManager() = default;
    void Initialize();

    void Register(EventTypes eventType, EventListener callback, bool autoUnregister);
    void Unregister(EventTypes eventType, EventListener callback);
    void InvokeEvent(EventTypes eventType, EventArgs* eventArgs);
    void AutoUnregister(EventArgs* args);

    // The per-frame drag chain, kept apart from the keyed events so raising it needs no lookup.
    void RegisterOnStationary(EventListener callback, bool autoUnregister);
    void UnregisterOnStationary(EventListener callback);
    void RunOnStationary(Vector3Args* args);

    std::vector<EventCallback> autoUnregisterEvents;
    std::vector<EventCallback> fastEvents;

    size_t ListenerCount(EventTypes eventType) const { return events[static_cast<size_t>(eventType)].size(); }
    size_t StationaryCount() const { return onStationary.size(); }

private:
    static void RemoveLast(Chain& chain, const EventListener& callback);
    void Raise(const Chain& chain, EventArgs* args);

    std::array<Chain, kEventTypeCount> events;
    Chain onStationary;
    // One snapshot buffer per nesting depth, reused so a warmed-up raise allocates nothing.
    std::vector<Chain> snapshots;
    size_t depth = 0;
};

} // namespace Orvo::Managers::Events
