#include "game/core/EventManager.h"

#include <algorithm>

namespace Orvo::Managers::Events {

namespace {
// Listeners a level gathers as it is played (the upgrade panel joins again after every round);
// room for them is made once, so registering during play does not allocate.
constexpr size_t kListenersPerEvent = 64;
constexpr size_t kAutoRemovedListeners = 256;
} // namespace

void EventManager::Initialize() {
    for (auto& chain : events) {
        chain.clear();
        chain.reserve(kListenersPerEvent);
    }
    autoUnregisterEvents.reserve(kAutoRemovedListeners);
    onStationary = events[static_cast<size_t>(EventTypes::OnStationary)];
    Register(EventTypes::LevelFinish, EventListener::Of<&EventManager::AutoUnregister>(this), false);
    Register(EventTypes::LevelRestart, EventListener::Of<&EventManager::AutoUnregister>(this), false);
}

void EventManager::Register(EventTypes eventType, EventListener callback, bool autoUnregister) {
    events[static_cast<size_t>(eventType)].push_back(callback);
    if (autoUnregister) autoUnregisterEvents.emplace_back(eventType, callback);
}

void EventManager::RemoveLast(Chain& chain, const EventListener& callback) {
    auto it = std::find(chain.rbegin(), chain.rend(), callback);
    if (it != chain.rend()) chain.erase(std::next(it).base());
}

void EventManager::Unregister(EventTypes eventType, EventListener callback) {
    RemoveLast(events[static_cast<size_t>(eventType)], callback);
}

void EventManager::Raise(const Chain& chain, EventArgs* args) {
    if (chain.empty()) return;
    if (snapshots.size() <= depth) snapshots.resize(depth + 1);
    Chain& snapshot = snapshots[depth];
    snapshot.assign(chain.begin(), chain.end());
    // A listener that throws ends the raise and the failure goes to the raiser; the depth must
    // still unwind so later raises use the right buffer.
    struct DepthGuard {
        size_t& d;
        ~DepthGuard() { --d; }
    } guard{++depth};
    // The buffer of this depth is not touched by nested raises, which use deeper ones; but the
    // vector of buffers may grow, so index rather than hold a reference.
    size_t mine = depth - 1;
    for (size_t i = 0; i < snapshots[mine].size(); ++i) {
        EventListener listener = snapshots[mine][i];
        listener(args);
    }
}

void EventManager::InvokeEvent(EventTypes eventType, EventArgs* eventArgs) {
    Raise(events[static_cast<size_t>(eventType)], eventArgs);
}

void EventManager::AutoUnregister(EventArgs*) {
    for (auto& entry : autoUnregisterEvents)
        Unregister(entry.eventType, entry.callback);
    for (auto& entry : fastEvents)
        RemoveLast(onStationary, entry.callback);
    autoUnregisterEvents.clear();
    fastEvents.clear();
}

void EventManager::RegisterOnStationary(EventListener callback, bool autoUnregister) {
    onStationary.push_back(callback);
    if (autoUnregister) fastEvents.emplace_back(EventTypes::OnStationary, callback);
}

void EventManager::UnregisterOnStationary(EventListener callback) {
    RemoveLast(onStationary, callback);
    auto it = std::find_if(fastEvents.begin(), fastEvents.end(),
                           [&](const EventCallback& e) { return e.callback == callback; });
    if (it != fastEvents.end()) fastEvents.erase(it);
}

void EventManager::RunOnStationary(Vector3Args* args) { Raise(onStationary, args); }

} // namespace Orvo::Managers::Events
