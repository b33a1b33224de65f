#pragma once

namespace Bench {

// Heap allocations made through operator new on every thread since the program started, counted
// by the one replacement of the allocation functions that the engine tests use too, so that any
// benchmark can show its steady state allocates nothing.
long HeapAllocations();

} // namespace Bench
