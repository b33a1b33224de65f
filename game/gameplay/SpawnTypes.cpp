/*
 * Enters two gameplay components in the type registry under string names, each with the methods it
 * exposes by name.
 */
#include "game/gameplay/GameplayTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/gameplay/IncrementalManager.h"
#include "game/gameplay/SmallObjectSpawner.h"

namespace Orvo {

void RegisterSpawnTypes() {
    using Engine::TypeRegistry;
    // The strings are separate from the C++ identifiers, so renaming a method in code leaves its
    // registered name unchanged.
    TypeRegistry::Component<Tidewick::SmallObjectSpawner>("SmallObjectSpawner")
        .Method<&Tidewick::SmallObjectSpawner::GetSpawnObjects>("GetSpawnObjects")
        .Method<&Tidewick::SmallObjectSpawner::UpdateSmallObject>("UpdateSmallObject");
    TypeRegistry::Component<Tidewick::IncrementalManager>("IncrementalManager")
        .Method<&Tidewick::IncrementalManager::UpdateInc>("UpdateInc")
        .Method<&Tidewick::IncrementalManager::GetMoney>("GetMoney");
}

} // namespace Orvo
