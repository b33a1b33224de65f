#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"

namespace Orvo::Tidewick {

class Collectable;

// Which collectable a collider belongs to, remembered. The magnet asks this for every collider
// in its field at every physics step, and looking through the object's components for it each
// time cost as much as a thirtieth of a headless run. The table has a fixed room made once, so
// remembering allocates nothing in play; a collider that finds no room is looked up every time.
class CollectableLookup {
public:
    // `capacity` is rounded up to a power of two.
    explicit CollectableLookup(size_t capacity);

    // The collider's object's collectable, as GetComponent finds it, or null. A collider or
    // collectable destroyed since is never answered from memory.
    Collectable* Find(Engine::Collider& collider);

private:
    struct Entry {
        Engine::Ref<Engine::Collider> collider;
        Engine::Ref<Collectable> collectable;
    };
    // Slots tried from a collider's home slot on.
    static constexpr size_t kProbes = 8;

    std::vector<Entry> table_;
    size_t mask_ = 0;
};

} // namespace Orvo::Tidewick
