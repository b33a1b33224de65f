#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/PersistentCall.h"

namespace Engine {

// A UI event (a button's click): the calls wired in data, then the listeners added by code.
class UiEvent {
public:
    std::vector<PersistentCall> persistentCalls;

    void AddListener(std::function<void()> listener) {
        listeners_.push_back(std::make_shared<const std::function<void()>>(std::move(listener)));
        MakeRoom();
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke() const;
    // Makes the storage an invoke copies this event's calls and listeners into, so that even its
    // first invoke allocates nothing. A button calls it as it wakes; adding a listener does too.
    void MakeRoom() const;

private:
    // Shared, so an invoke holds on to the listeners it runs without copying what they capture.
    std::vector<std::shared_ptr<const std::function<void()>>> listeners_;
};

} // namespace Engine
