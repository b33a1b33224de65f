#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class Component;

// The per-frame hooks a component may take, each with its own list. A component's class that does
// not override a hook sets that hook's bit in the component, and the list drops it for good.
enum class HookSlot : uint8_t { FixedUpdate = 0, Update = 1, LateUpdate = 2 };
inline constexpr int kHookSlotCount = 3;
constexpr uint8_t HookBit(HookSlot slot) { return static_cast<uint8_t>(1u << static_cast<unsigned>(slot)); }

// The components that take one per-frame hook, in the order they were enabled. Removal leaves a
// hole so that a hook may disable components while the list is being walked; holes are squeezed
// out once the walk is over.
class HookList {
public:
    explicit HookList(HookSlot slot) : slot_(static_cast<int>(slot)) {}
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
