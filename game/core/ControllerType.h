#pragma once
#include "engine/files/EnumTraits.h"

namespace Orvo::Managers {

// The input style of the game settings. None starts each level by itself; any other value waits
// for the start gesture and picks tutorial hint number (value - 1).
enum class ControllerType : int {
    None = 0,
    Tap = 1,
    HoldDown = 2,
    Swipe = 3,
    Swerve = 4,
    HorizontalSwerve = 5
};

} // namespace Orvo::Managers

ENGINE_ENUM(Orvo::Managers::ControllerType, {"None", 0}, {"Tap", 1}, {"HoldDown", 2}, {"Swipe", 3},
            {"Swerve", 4}, {"HorizontalSwerve", 5})
