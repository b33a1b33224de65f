#include "bench/SqliteAllocations.h"

#include "engine/prefs/SqliteMemory.h"

namespace {
// The engine gives SQLite its allocator as the program starts, before any benchmark opens a
// database; asking here as well makes sure of it whatever order the two start in.
const bool installed = Engine::SqliteMemory::Install();
} // namespace

long Bench::SqliteAllocations() { return installed ? Engine::SqliteMemory::heapAllocations() : -1; }
