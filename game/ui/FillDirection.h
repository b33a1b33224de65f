#pragma once
#include "engine/files/EnumTraits.h"

namespace Orvo::Utility {

// Which size of a sprite bar grows with its value.
enum class FillDirection : int { Horizontal = 0, Vertical = 1 };

} // namespace Orvo::Utility

ENGINE_ENUM(Orvo::Utility::FillDirection, {"Horizontal", 0}, {"Vertical", 1})
