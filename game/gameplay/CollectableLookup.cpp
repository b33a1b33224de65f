#include "game/gameplay/CollectableLookup.h"

#include <cstdint>

#include "engine/scene/GameObject.h"
#include "game/gameplay/Collectable.h"

namespace Orvo::Tidewick {

CollectableLookup::CollectableLookup(size_t capacity) {
    size_t n = 1;
    while (n < capacity)
        n *= 2;
    table_.resize(n);
    mask_ = n - 1;
}

Collectable* CollectableLookup::Find(Engine::Collider& collider) {
    // Colliders are heap objects; the low bits of their addresses are all alike.
    const auto key = reinterpret_cast<std::uintptr_t>(&collider);
    const size_t home = static_cast<size_t>((key >> 4) ^ (key >> 12));
    Entry* free = nullptr;
    for (size_t i = 0; i < kProbes; ++i) {
        Entry& e = table_[(home + i) & mask_];
        Engine::Collider* held = e.collider.Get();
        if (held == &collider) {
            Collectable* c = e.collectable.Get();
            if (c && &c->gameObject() == &collider.gameObject()) return c;
            free = &e;
            break;
        }
        // An empty slot, or one whose collider is gone.
        if (!held && !free) free = &e;
    }
    auto* found = collider.GetComponent<Collectable>();
    if (found && free) {
        free->collider = Engine::Ref<Engine::Collider>(&collider);
        free->collectable = Engine::Ref<Collectable>(found);
    }
    return found;
}

} // namespace Orvo::Tidewick
