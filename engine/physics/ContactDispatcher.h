#pragma once
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace Engine {

// The library's dispatcher, with room made at the start for the manifolds of a busy lane (a coin
// on the bed and the guards has a few): its list of manifolds otherwise doubled from nothing
// through the first rounds of a level, each time from the heap.
class ContactDispatcher : public btCollisionDispatcher {
public:
    static constexpr int kFirstManifolds = 1024;

    explicit ContactDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        m_manifoldsPtr.reserve(kFirstManifolds);
    }
};

} // namespace Engine
