#pragma once
#include <cstddef>
#include <vector>

// The physics world's change lists: each member keeps its own place in the list in a slot member
// (`kNotListed` while it is in none), so adding and removing cost the same however long the list
// is, and adding twice is harmless. A removed member's place goes to the last one.
namespace Engine::SlotList {

constexpr size_t kNotListed = ~size_t{0};

template <class T> void Add(std::vector<T*>& list, T* item, size_t T::*slot) {
    if (item->*slot != kNotListed) return;
    item->*slot = list.size();
    list.push_back(item);
}

template <class T> void Remove(std::vector<T*>& list, T* item, size_t T::*slot) {
    const size_t i = item->*slot;
    if (i == kNotListed) return;
    list[i] = list.back();
    list[i]->*slot = i;
    list.pop_back();
    item->*slot = kNotListed;
}

// Takes the last member off the list; the list must not be empty.
template <class T> T* PopBack(std::vector<T*>& list, size_t T::*slot) {
    T* item = list.back();
    list.pop_back();
    item->*slot = kNotListed;
    return item;
}

} // namespace Engine::SlotList
