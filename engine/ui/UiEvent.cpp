#include "engine/ui/UiEvent.h"

#include <deque>

namespace Engine {
namespace {
// A call may click another button, so invokes nest; each depth keeps its own copies, and their
// storage outlives the invoke so a warm press allocates nothing. A deque, so a deeper invoke
// growing it leaves the outer copies where they are.
struct InvokeCopies {
    std::vector<PersistentCall> calls;
    std::vector<std::shared_ptr<const std::function<void()>>> listeners;
};

struct InvokeStack {
    std::deque<InvokeCopies> depths;
    size_t depth = 0;
};

thread_local InvokeStack stack;

// Leaves the depth for the next invoke even when a call throws, and lets go of the listeners so
// what they capture is freed with the event.
class InvokeDepth {
public:
    InvokeDepth() {
        if (stack.depth == stack.depths.size()) stack.depths.emplace_back();
        copies_ = &stack.depths[stack.depth++];
    }
    ~InvokeDepth() {
        copies_->listeners.clear();
        --stack.depth;
    }
    InvokeDepth(const InvokeDepth&) = delete;
    InvokeDepth& operator=(const InvokeDepth&) = delete;

    InvokeCopies& copies() { return *copies_; }

private:
    InvokeCopies* copies_;
};
} // namespace

void UiEvent::Invoke() const {
    // A call may destroy the button that owns this event (a popup closing itself), so both lists
    // are copied before anything runs.
    InvokeDepth depth;
    InvokeCopies& copies = depth.copies();
    copies.calls.assign(persistentCalls.begin(), persistentCalls.end());
    copies.listeners.assign(listeners_.begin(), listeners_.end());
    for (const PersistentCall& call : copies.calls)
        call.Invoke();
    for (const auto& listener : copies.listeners)
        (*listener)();
}

} // namespace Engine
