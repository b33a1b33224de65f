#pragma once

namespace Bench {

// Allocations made on the system heap for SQLite (malloc and realloc) since the program started,
// or -1 if SQLite is not allocating through the engine's allocator (engine/prefs/SqliteMemory.h).
// SQLite allocates with malloc, which HeapAllocations does not see; the engine's allocator keeps
// the blocks SQLite frees and counts what it has to take from the system.
long SqliteAllocations();

} // namespace Bench
