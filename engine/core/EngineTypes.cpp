/*
 * Ties the names used in files to engine types: Transform and Material directly, the rest through
 * the registration functions of UI, audio, animation, rendering and physics, called in that order.
 */
#include "engine/core/EngineTypes.h"

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/files/TypeRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/ui/UiTypes.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Transform.h"

namespace Engine {

void RegisterEngineTypes() {
    TypeRegistry::Component<Transform>("Transform");
    TypeRegistry::Asset<Material>("Material");
    RegisterUiTypes();
    RegisterAudioTypes();
    RegisterAnimationTypes();
    RegisterRenderTypes();
    RegisterPhysicsTypes();
}

} // namespace Engine
