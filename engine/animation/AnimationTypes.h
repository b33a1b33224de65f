#pragma once

namespace Engine {

// Registers the Animator component and the AnimationClip and AnimatorController assets with the
// type registry, so scene and asset files can name them. Safe to call more than once.
void RegisterAnimationTypes();

} // namespace Engine
