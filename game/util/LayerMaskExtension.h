#pragma once
#include <cstdint>

namespace Orvo::Extensions {

class LayerMaskExtension {
public:
    // Layers wrap at 32, so layer 33 tests bit 1.
    static bool Contains(uint32_t mask, int layer) {
        int bit = ((layer % 32) + 32) % 32;
        return (mask & (1u << bit)) != 0;
    }
};

} // namespace Orvo::Extensions
