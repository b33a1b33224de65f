#include "engine/ui/UiEvent.h"

namespace Engine {

void UiEvent::Invoke() const {
    // A call may destroy the button that owns this event (a popup closing itself), so both lists
    // are copied before anything runs.
    std::vector<PersistentCall> calls = persistentCalls;
    std::vector<std::function<void()>> listeners = listeners_;
    for (const PersistentCall& call : calls)
        call.Invoke();
    for (const auto& listener : listeners)
        listener();
}

} // namespace Engine
