#include "engine/ui/UiEvent.h"

#include <algorithm>
#include <deque>

namespace Engine {
namespace {
// A call may click another button, so invokes nest; each depth keeps its own copies, and their
// storage outlives the invoke so a warm press allocates nothing. A deque, so a deeper invoke
// growing it leaves the outer copies where they are. The calls are copied over the ones there
// (their texts keep the longest room each place has had) and never trimmed: the stale ones past
// an invoke's own hold only the handles of their targets.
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

void CopyCalls(const std::vector<PersistentCall>& calls, InvokeCopies& copies) {
    if (copies.calls.size() < calls.size()) copies.calls.resize(calls.size());
    std::copy(calls.begin(), calls.end(), copies.calls.begin());
}
} // namespace

void UiEvent::Invoke() const {
    // A call may destroy the button that owns this event (a popup closing itself), so both lists
    // are copied before anything runs.
    InvokeDepth depth;
    InvokeCopies& copies = depth.copies();
    const size_t calls = persistentCalls.size();
    CopyCalls(persistentCalls, copies);
    copies.listeners.assign(listeners_.begin(), listeners_.end());
    for (size_t i = 0; i < calls; ++i)
        copies.calls[i].Invoke();
    for (const auto& listener : copies.listeners)
        (*listener)();
}

// Only the outermost invoke is made room for: a click that clicks another button is rare. While
// an invoke runs (a click that wakes a panel's buttons) its copies are in use and left alone.
void UiEvent::MakeRoom() const {
    if (stack.depth != 0) return;
    if (stack.depths.empty()) stack.depths.emplace_back();
    InvokeCopies& outer = stack.depths.front();
    CopyCalls(persistentCalls, outer);
    if (outer.listeners.capacity() < listeners_.size()) outer.listeners.reserve(listeners_.size());
}

} // namespace Engine
