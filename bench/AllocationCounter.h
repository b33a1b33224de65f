#pragma once

namespace Bench {

// Heap allocations made through operator new since the program started. The benchmark program
// replaces the global allocation functions once (AllocationCounter.cpp) so that any benchmark
// can show its steady state allocates nothing.
long HeapAllocations();

} // namespace Bench
