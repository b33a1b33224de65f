#pragma once
#include <cstddef>
#include <vector>

namespace Engine {

class Component;

// The components that take one per-frame hook, in the order they were enabled. Removal leaves a
// hole so that a hook may disable components while the list is being walked; holes are squeezed
// out once the walk is over.
class HookList {
public:
    explicit HookList(int slot) : slot_(slot) {}
    void Add(Component* c);
    void Remove(Component* c);
    template <class F> void ForEach(F&& f) {
        ++walking_;
        size_t n = items_.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = items_[i]) f(c);
        if (--walking_ == 0 && holes_ * 2 > items_.size()) Compact();
    }
    size_t Size() const { return items_.size() - holes_; }

private:
    void Compact();
    int slot_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
    int walking_ = 0;
};

} // namespace Engine
