#pragma once

namespace Engine {

// The share of the remaining distance a smoothed value covers in `dt` seconds when it chases its
// target with the given damping: 1 - e^(-damping * dt). Unlike a fixed lerp factor per frame it
// gives the same motion at any frame rate. A negative damping means no smoothing: the value lands
// on its target at once (1), instead of a factor above 1 that would throw it past.
float DampeningFactor(float damping, float dt);

} // namespace Engine
