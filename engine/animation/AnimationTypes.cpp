/*
 * Ties the type names used in files to their C++ types; the two asset names equal what those
 * classes return from TypeName().
 */
#include "engine/animation/AnimationTypes.h"

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

void RegisterAnimationTypes() {
    TypeRegistry::Component<Animator>("Animator");
    TypeRegistry::Asset<AnimationClip>("AnimationClip");
    TypeRegistry::Asset<AnimatorController>("AnimatorController");
}

} // namespace Engine
