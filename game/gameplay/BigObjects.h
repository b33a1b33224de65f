#pragma once
#include "engine/files/EnumTraits.h"

namespace Orvo::Tidewick {

// Kinds of big object. The value indexes the magnet's carry poses, so the numbers are part of
// the scene data and must not be reordered.
enum class BigObjects : int {
    Wheel = 0,
    StrongBox = 1,
    Gun = 2,
    HorseShoe = 3,
    BigCoin = 4,
    Ring = 5,
    Necklace2 = 6,
    Makeup = 7,
    Candlestick = 8,
};

inline constexpr int kBigObjectKindCount = 9;

} // namespace Orvo::Tidewick

ENGINE_ENUM(Orvo::Tidewick::BigObjects, {"Wheel", 0}, {"StrongBox", 1}, {"Gun", 2}, {"HorseShoe", 3},
            {"BigCoin", 4}, {"Ring", 5}, {"Necklace2", 6}, {"Makeup", 7}, {"Candlestick", 8})
