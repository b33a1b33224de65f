/*
 * Turns layer names into indices and bit masks and back, by asking the settings of whichever
 * physics world is current at the time of the call.
 */
#include "engine/physics/LayerMask.h"

#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {
namespace {
const PhysicsSettings& Names() {
    if (auto* w = PhysicsWorld::Current()) return w->settings();
    static const PhysicsSettings builtIn;
    return builtIn;
}
} // namespace

int LayerMask::NameToLayer(std::string_view name) { return Names().LayerIndex(name); }

std::string LayerMask::LayerToName(int layer) { return std::string(Names().LayerName(layer)); }

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    // With the built-in names, "Water" and "UI" give 1 << 4 | 1 << 5 = 48.
    uint32_t mask = 0;
    for (auto name : names)
        if (int layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
    return mask;
}

} // namespace Engine
