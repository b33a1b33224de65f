#include "engine/core/EngineTypes.h"

#include "engine/files/TypeRegistry.h"
#include "engine/scene/Transform.h"

namespace Engine {

void RegisterEngineTypes() {
    TypeRegistry::Component<Transform>("Transform");
}

} // namespace Engine
