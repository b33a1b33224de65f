#pragma once
#include <cstdint>

namespace Engine {

class PhysicsWorld;

// A component's place in a physics world: the world that keeps its record and where. The world
// fills it in as the component joins and clears it as the record goes, also when the world goes
// first; the component itself keeps nothing else of the simulation.
struct PhysicsHandle {
    static constexpr uint32_t kNone = ~uint32_t{0};

    PhysicsWorld* world = nullptr;
    uint32_t index = kNone;

    explicit operator bool() const { return world != nullptr; }
};

} // namespace Engine
