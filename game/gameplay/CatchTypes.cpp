/*
 * Registers five gameplay component classes with the engine's type registry. Each is registered
 * under a string literal equal to its class name without the namespace, so renaming a class in
 * code leaves its registered name unchanged until the literal is edited too.
 */
#include "game/gameplay/GameplayTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/gameplay/Collectable.h"
#include "game/gameplay/CollectableController.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/MoveCollectable.h"
#include "game/gameplay/WaterContactController.h"

namespace Orvo {

void RegisterCatchTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Component<Tidewick::MagnetController>("MagnetController");
    TypeRegistry::Component<Tidewick::Collectable>("Collectable");
    TypeRegistry::Component<Tidewick::CollectableController>("CollectableController");
    TypeRegistry::Component<Tidewick::MoveCollectable>("MoveCollectable");
    TypeRegistry::Component<Tidewick::WaterContactController>("WaterContactController");
}

} // namespace Orvo
