#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace Engine {

float EvaluateEase(Ease ease, float t) {
    // The end points are answered outright: the formulas below round to within an ulp of them,
    // and a tween that stops a hair short of its target shows as a seam in the layout.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return 0.5f * (1.f - std::cos(t * kPi));
    case Ease::InQuad: return t * t;
    case Ease::Unset:
    case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
    case Ease::OutBack: {
        constexpr float kOvershoot = 1.70158f;
        float u = t - 1.f;
        return 1.f + (kOvershoot + 1.f) * u * u * u + kOvershoot * u * u;
    }
    }
    return t;
}

} // namespace Engine
