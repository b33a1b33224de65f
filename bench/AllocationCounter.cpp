/*
 * Replaces the program's global operator new and delete with versions built on malloc and free,
 * and counts each request that comes through new. Deletes leave the counter alone, so it only
 * grows: a benchmark reads it before and after its loop and takes the difference. Direct calls to
 * malloc are not counted.
 */
#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Initialised at compile time, so it is ready for allocations made by other files' static
// constructors. Relaxed order is enough because no other data depends on the count.
std::atomic<long> heapAllocs{0};

void* CountedAlloc(std::size_t n) {
    heapAllocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* CountedAlignedAlloc(std::size_t n, std::size_t align) {
    heapAllocs.fetch_add(1, std::memory_order_relaxed);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at
    // alignment 16 become 32.
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
} // namespace

long Bench::HeapAllocations() { return heapAllocs.load(std::memory_order_relaxed); }

// None of these is inlined: the compiler would otherwise see malloc meet delete (or new meet
// free) and reject the pairing under -Werror.
[[gnu::noinline]] void* operator new(std::size_t n) { return CountedAlloc(n); }
[[gnu::noinline]] void* operator new[](std::size_t n) { return CountedAlloc(n); }
// Does not go through CountedAlloc, whose bad_alloc would end the program on leaving a noexcept
// function; a failure returns null.
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    heapAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    heapAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) {
    return CountedAlignedAlloc(n, static_cast<std::size_t>(a));
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a) {
    return CountedAlignedAlloc(n, static_cast<std::size_t>(a));
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Memory from aligned_alloc is released with plain free, so the alignment can be ignored.
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
