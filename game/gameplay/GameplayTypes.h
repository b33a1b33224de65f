#pragma once

namespace Orvo {

// Registers the round's components (rod, magnet, catch, spawner, steering, cameras, rope riders and
// the level wiring) so scene and template files can name them. Safe to call more than once.
void RegisterGameplayTypes();

// The groups it is made of, each beside the classes it registers.
void RegisterRoundTypes();
void RegisterCatchTypes();
void RegisterRigTypes();
void RegisterSpawnTypes();

} // namespace Orvo
