#pragma once
#include "engine/files/EnumTraits.h"

namespace Engine {

// Shapes of a tween's progress over time. Unset stands for the default ease (OutQuad), so a
// tween that never chose one still eases out the way the game's motion is tuned for.
enum class Ease { Unset, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, OutBack };

// Eased progress for `t` in [0, 1]; exactly 0 at 0 and exactly 1 at 1, so tweens land on their
// end values. OutBack overshoots above 1 on the way.
float EvaluateEase(Ease ease, float t);

} // namespace Engine

ENGINE_ENUM(Engine::Ease, {"Unset", 0}, {"Linear", 1}, {"InSine", 2}, {"OutSine", 3}, {"InOutSine", 4},
            {"InQuad", 5}, {"OutQuad", 6}, {"InOutQuad", 7}, {"OutBack", 8})
