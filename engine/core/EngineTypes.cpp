#include "engine/core/EngineTypes.h"

#include "engine/files/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/scene/Transform.h"

namespace Engine {

void RegisterEngineTypes() {
    TypeRegistry::Component<Transform>("Transform");
    TypeRegistry::Asset<Material>("Material");
}

} // namespace Engine
