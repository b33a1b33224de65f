/*
 * Fills what the engine needs to read its files: the type names in the registry, and the loaders
 * in one runtime's asset database.
 */
#include "engine/runtime/EngineTypes.h"

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/GltfAssets.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiTypes.h"

namespace Engine {

void RegisterEngineTypes() {
    // Files name the type by this string, so changing it breaks files that carry the old one.
    TypeRegistry::Component<Transform>("Transform");
    TypeRegistry::Asset<Material>("Material");
    RegisterUiTypes();
    RegisterAudioTypes();
    RegisterAnimationTypes();
    RegisterRenderTypes();
    RegisterPhysicsTypes();
}

// Loaders go to the database of the runtime passed in, so a second runtime needs its own call.
void RegisterEngineLoaders(Runtime& runtime) {
    RegisterRenderAssetLoaders(runtime.Assets());
    RegisterModelLoaders(runtime.Assets());
    RegisterAudioAssetLoaders(runtime.Assets());
}

} // namespace Engine
