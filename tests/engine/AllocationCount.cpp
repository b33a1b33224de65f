/*
 * Replaces the global operator new and delete with versions that count and then use malloc,
 * aligned_alloc and free. One atomic total covers all threads, while a thread-local counter moves
 * only during an AllocationCount on that thread. The counter is never reset; a scope remembers
 * where it started and reports the difference.
 */
#include "tests/engine/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local long counted = 0;
thread_local bool counting = false;
std::atomic<long> allThreads{0};

void* Allocate(std::size_t n) {
    allThreads.fetch_add(1, std::memory_order_relaxed);
    if (counting) ++counted;
    // operator new must return a usable pointer even for zero bytes, but malloc(0) may return
    // null, which AllocateOrThrow would take for exhausted memory.
    return std::malloc(n ? n : 1);
}
void* AllocateAligned(std::size_t n, std::size_t align) {
    allThreads.fetch_add(1, std::memory_order_relaxed);
    if (counting) ++counted;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 70 bytes at alignment 64 become 128.
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}
void* AllocateOrThrow(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* AllocateAlignedOrThrow(std::size_t n, std::size_t align) {
    if (void* p = AllocateAligned(n, align)) return p;
    throw std::bad_alloc();
}
} // namespace

// Scopes may nest. Only the one that found counting off turns it off again, so an inner scope's
// end does not stop the outer count.
AllocationCount::AllocationCount() : start_(counted), outer_(!counting) { counting = true; }

AllocationCount::~AllocationCount() {
    if (outer_) counting = false;
}

// The counter is thread-local, so this has to be read on the thread that opened the scope.
long AllocationCount::allocations() const { return counted - start_; }

long AllocationCount::AllThreads() { return allThreads.load(std::memory_order_relaxed); }

// None of these is inlined: the compiler would otherwise see malloc meet delete (or new meet
// free) and reject the pairing under -Werror.
[[gnu::noinline]] void* operator new(std::size_t n) { return AllocateOrThrow(n); }
[[gnu::noinline]] void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) {
    return AllocateAlignedOrThrow(n, static_cast<std::size_t>(a));
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocateAlignedOrThrow(n, static_cast<std::size_t>(a));
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Memory from aligned_alloc is released with free like any other, so the alignment is not needed
// here.
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
