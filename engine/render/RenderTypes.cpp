/*
 * Ties the render components and the settings asset to the names that files use for them.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/GradientBackground.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SpriteRenderer.h"

namespace Engine {

void RegisterRenderTypes() {
    // Files refer to types by these strings, so changing one leaves existing files naming a type
    // that is no longer registered.
    TypeRegistry::Component<Camera>("Camera");
    TypeRegistry::Component<MeshRenderer>("MeshRenderer");
    TypeRegistry::Component<SpriteRenderer>("SpriteRenderer");
    TypeRegistry::Component<LineRenderer>("LineRenderer");
    // Three of its methods are registered by name too.
    TypeRegistry::Component<ParticleSystem>("ParticleSystem")
        .Method<&ParticleSystem::Play>("Play")
        .Method<&ParticleSystem::Stop>("Stop")
        .Method<&ParticleSystem::Clear>("Clear");
    TypeRegistry::Component<GradientBackground>("GradientBackground");
    TypeRegistry::Asset<RenderSettings>("RenderSettings");
}

} // namespace Engine
