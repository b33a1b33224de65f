#include "bench/AllocationCounter.h"

#include "tests/engine/AllocationCount.h"

// The benchmark program takes the engine tests' replacement of the allocation functions
// (tests/engine/AllocationCount.cpp, compiled into it as well) rather than a second one.
long Bench::HeapAllocations() { return AllocationCount::AllThreads(); }
