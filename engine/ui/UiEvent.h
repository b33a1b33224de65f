#pragma once
#include <functional>
#include <vector>

#include "engine/ui/PersistentCall.h"

namespace Engine {

// A UI event (a button's click): the calls wired in data, then the listeners added by code.
class UiEvent {
public:
    std::vector<PersistentCall> persistentCalls;

    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke() const;

private:
    std::vector<std::function<void()>> listeners_;
};

} // namespace Engine
