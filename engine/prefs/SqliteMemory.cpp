#include "engine/prefs/SqliteMemory.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Engine {
namespace {

// Every block starts with its header; the rest is SQLite's. Sixteen bytes keep what SQLite gets as
// aligned as what malloc returns, and SQLite asks for no more than eight.
struct Header {
    size_t usable;
    size_t sizeClass;
};
constexpr size_t kHeaderBytes = 16;
static_assert(sizeof(Header) <= kHeaderBytes);

// Quarter steps between powers of two from 32 bytes up, so a block wastes at most a fifth of
// itself: a page of the page cache (4 KiB and its bookkeeping) fits a 5 KiB block, not an 8 KiB one.
constexpr size_t kLargestClass = 64 * 1024;
constexpr size_t CountClasses() {
    size_t n = 2; // 16 and 24
    for (size_t power = 32; power < kLargestClass; power *= 2)
        n += 4;
    return n + 1;
}
constexpr size_t kClassCount = CountClasses();
// A request past the largest class: malloc'd and freed as it is.
constexpr size_t kNoClass = kClassCount;

constexpr std::array<size_t, kClassCount> MakeClassSizes() {
    std::array<size_t, kClassCount> sizes{};
    size_t i = 0;
    sizes[i++] = 16;
    sizes[i++] = 24;
    for (size_t power = 32; power < kLargestClass; power *= 2)
        for (size_t quarter = 0; quarter < 4; ++quarter)
            sizes[i++] = power + power / 4 * quarter;
    sizes[i] = kLargestClass;
    return sizes;
}
constexpr std::array<size_t, kClassCount> kClassSizes = MakeClassSizes();
static_assert(kClassSizes.back() == kLargestClass);

// A free block keeps the next free block of its class where SQLite's bytes were.
struct FreeBlock {
    FreeBlock* next;
};

std::mutex freeListsMutex;
std::array<FreeBlock*, kClassCount> freeLists{};
std::atomic<long> systemAllocations{0};

size_t ClassFor(size_t bytes) {
    return static_cast<size_t>(std::lower_bound(kClassSizes.begin(), kClassSizes.end(), bytes) -
                               kClassSizes.begin());
}

size_t RoundUpToEight(size_t bytes) { return (bytes + 7) & ~size_t(7); }

Header* HeaderOf(void* p) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(p) - kHeaderBytes); }
void* PayloadOf(void* block) { return static_cast<unsigned char*>(block) + kHeaderBytes; }

void* FromSystem(size_t usable, size_t sizeClass) {
    systemAllocations.fetch_add(1, std::memory_order_relaxed);
    void* block = std::malloc(kHeaderBytes + usable);
    if (!block) return nullptr;
    auto* header = static_cast<Header*>(block);
    header->usable = usable;
    header->sizeClass = sizeClass;
    return PayloadOf(block);
}

void* Malloc(int n) {
    const size_t bytes = n > 0 ? static_cast<size_t>(n) : 1;
    const size_t sizeClass = ClassFor(bytes);
    if (sizeClass == kNoClass) return FromSystem(RoundUpToEight(bytes), kNoClass);
    {
        std::lock_guard<std::mutex> lock(freeListsMutex);
        if (FreeBlock* block = freeLists[sizeClass]) {
            freeLists[sizeClass] = block->next;
            return block;
        }
    }
    return FromSystem(kClassSizes[sizeClass], sizeClass);
}

void Free(void* p) {
    if (!p) return;
    const size_t sizeClass = HeaderOf(p)->sizeClass;
    if (sizeClass == kNoClass) {
        std::free(HeaderOf(p));
        return;
    }
    auto* block = static_cast<FreeBlock*>(p);
    std::lock_guard<std::mutex> lock(freeListsMutex);
    block->next = freeLists[sizeClass];
    freeLists[sizeClass] = block;
}

int Size(void* p) { return p ? static_cast<int>(HeaderOf(p)->usable) : 0; }

void* Realloc(void* p, int n) {
    if (!p) return Malloc(n);
    const size_t bytes = n > 0 ? static_cast<size_t>(n) : 1;
    Header* header = HeaderOf(p);
    const size_t usable = header->usable;
    // A block of a class that still holds the request stays; SQLite reads its size back with xSize.
    if (header->sizeClass != kNoClass && bytes <= usable) return p;
    if (header->sizeClass == kNoClass && ClassFor(bytes) == kNoClass) {
        systemAllocations.fetch_add(1, std::memory_order_relaxed);
        const size_t resized = RoundUpToEight(bytes);
        auto* block = static_cast<Header*>(std::realloc(header, kHeaderBytes + resized));
        if (!block) return nullptr;
        block->usable = resized;
        return PayloadOf(block);
    }
    void* moved = Malloc(n);
    if (!moved) return nullptr;
    std::memcpy(moved, p, std::min(usable, bytes));
    Free(p);
    return moved;
}

int Roundup(int n) {
    const size_t bytes = n > 0 ? static_cast<size_t>(n) : 1;
    const size_t sizeClass = ClassFor(bytes);
    return static_cast<int>(sizeClass == kNoClass ? RoundUpToEight(bytes) : kClassSizes[sizeClass]);
}

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

// Before main, so that no database opened anywhere in the program comes first.
[[maybe_unused]] const bool installedAtStart = SqliteMemory::Install();

} // namespace

bool SqliteMemory::Install() {
    static const bool installed = [] {
        static sqlite3_mem_methods methods{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}

long SqliteMemory::heapAllocations() { return systemAllocations.load(std::memory_order_relaxed); }

} // namespace Engine
