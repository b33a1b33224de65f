/*
 * Keeps each component's stored index in step with its place in the list, so removal needs no
 * search and adding twice has no effect.
 */
#include "engine/scene/HookList.h"

#include "engine/scene/Component.h"

namespace Engine {

void HookList::Add(Component* c) {
    if (c->hookSlot_[slot_] >= 0) return;
    c->hookSlot_[slot_] = static_cast<int>(items_.size());
    items_.push_back(c);
}

void HookList::Remove(Component* c) {
    int i = c->hookSlot_[slot_];
    if (i < 0) return;
    items_[static_cast<size_t>(i)] = nullptr;
    c->hookSlot_[slot_] = -1;
    ++holes_;
    // Compacting would shift entries under a running walk; outside one, a list of 10 compacts at
    // its sixth hole.
    if (walking_ == 0 && holes_ * 2 > items_.size()) Compact();
}

void HookList::Compact() {
    size_t w = 0;
    for (size_t r = 0; r < items_.size(); ++r) {
        if (!items_[r]) continue;
        items_[w] = items_[r];
        items_[w]->hookSlot_[slot_] = static_cast<int>(w);
        ++w;
    }
    items_.resize(w);
    holes_ = 0;
}

} // namespace Engine
