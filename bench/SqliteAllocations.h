#pragma once

namespace Bench {

// Allocations SQLite has made (malloc and realloc) since the program started. SQLite allocates
// with malloc, which HeapAllocations does not see, so the benchmark program wraps SQLite's own
// allocator once, before any database is opened (SqliteAllocations.cpp).
long SqliteAllocations();

} // namespace Bench
