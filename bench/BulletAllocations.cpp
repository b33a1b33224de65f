#include "bench/BulletAllocations.h"

#include <atomic>
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

namespace {
std::atomic<long> bulletAllocs{0};

// The library's default is malloc and free, so blocks taken before this is installed (none in
// practice: no world exists before main) are still freed correctly.
void* CountedAlloc(size_t n) {
    bulletAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void CountedFree(void* p) { std::free(p); }

const bool installed = [] {
    btAlignedAllocSetCustom(CountedAlloc, CountedFree);
    return true;
}();
} // namespace

long Bench::BulletAllocations() { return installed ? bulletAllocs.load(std::memory_order_relaxed) : -1; }
