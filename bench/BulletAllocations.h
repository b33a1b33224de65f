#pragma once

namespace Bench {

// Allocations the physics library has made through its own allocator since the program started.
// The library takes its memory with malloc behind its aligned allocator, which HeapAllocations
// does not see; the benchmark program hands it a counting one (BulletAllocations.cpp) before any
// world is made.
long BulletAllocations();

} // namespace Bench
