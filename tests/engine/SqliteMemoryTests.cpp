#include "engine/prefs/SqliteMemory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/PreferenceStore.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/StoreFolder.h"

namespace fs = std::filesystem;
using Engine::PreferenceStore;
using Engine::SqliteMemory;

namespace {

// Fills a block with bytes that say where in it they are and which block it is.
void Fill(void* p, size_t bytes, unsigned seed) {
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = static_cast<unsigned char>(i * 31 + seed);
}
bool Holds(const void* p, size_t bytes, unsigned seed) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < bytes; ++i)
        if (b[i] != static_cast<unsigned char>(i * 31 + seed)) return false;
    return true;
}

TEST(SqliteMemory, IsSqlitesAllocatorFromTheStart) {
    // Other suites open databases of their own before this one may run; the allocator is in place
    // before any of them.
    EXPECT_TRUE(SqliteMemory::Install());
    EXPECT_TRUE(SqliteMemory::Install());
    void* p = sqlite3_malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(sqlite3_msize(p), 100u);
    const long before = SqliteMemory::heapAllocations();
    sqlite3_free(p);
    void* again = sqlite3_malloc(100);
    EXPECT_EQ(again, p) << "a freed block is handed out again";
    EXPECT_EQ(SqliteMemory::heapAllocations(), before);
    sqlite3_free(again);
}

TEST(SqliteMemory, SizesAndReallocsKeepTheBytes) {
    struct Case {
        int from, to;
    };
    // Within a class, across classes, into and out of the blocks past the largest class, shrinking.
    const Case cases[] = {{1, 8},          {10, 16},        {17, 24},       {100, 5000},
                          {4200, 4300},    {5000, 100},     {60000, 70000}, {70000, 200},
                          {70000, 300000}, {300000, 80000}, {65536, 65537}, {24, 25}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        void* p = sqlite3_malloc(c.from);
        ASSERT_NE(p, nullptr);
        ASSERT_GE(sqlite3_msize(p), sqlite3_uint64(c.from));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        Fill(p, size_t(c.from), seed);
        void* q = sqlite3_realloc(p, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_GE(sqlite3_msize(q), sqlite3_uint64(c.to));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 8, 0u);
        EXPECT_TRUE(Holds(q, size_t(std::min(c.from, c.to)), seed));
        // The whole of what msize reports is SQLite's to use.
        std::memset(q, 0x5a, size_t(sqlite3_msize(q)));
        sqlite3_free(q);
        ++seed;
    }
}

TEST(SqliteMemory, BlocksStayApartAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> faults(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &faults] {
            std::mt19937 random(unsigned(t) + 1);
            std::vector<std::pair<void*, int>> live;
            for (int i = 0; i < kRounds; ++i) {
                const int bytes = 1 + int(random() % 6000);
                void* p = sqlite3_malloc(bytes);
                if (!p) {
                    ++faults[size_t(t)];
                    continue;
                }
                Fill(p, size_t(bytes), unsigned(t * 7 + bytes));
                live.push_back({p, bytes});
                if (live.size() > 16 || random() % 3 == 0) {
                    auto [q, n] = live[random() % live.size()];
                    if (!Holds(q, size_t(n), unsigned(t * 7 + n))) ++faults[size_t(t)];
                    sqlite3_free(q);
                    std::erase(live, std::pair<void*, int>{q, n});
                }
            }
            for (auto [q, n] : live) {
                if (!Holds(q, size_t(n), unsigned(t * 7 + n))) ++faults[size_t(t)];
                sqlite3_free(q);
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
}

// Once a store has made its first writes, a write takes nothing from the heap: neither through
// operator new nor, for SQLite, from the system.
class WarmWrite : public StoreFolder<::testing::TestWithParam<bool>> {
protected:
    WarmWrite() : StoreFolder("tidewick-sqlite-memory-") {}
};

TEST_P(WarmWrite, AllocatesNothing) {
    ASSERT_TRUE(SqliteMemory::Install());
    const bool onDisk = GetParam();
    const long opening = SqliteMemory::heapAllocations();
    auto store = PreferenceStore::Open(onDisk ? (dir / "prefs.db").string() : ":memory:");
    ASSERT_TRUE(store);
    // The game's keys: short ones, a purse written with every coin, a float and a string now and then.
    const std::string purse = "Money", income = "Incomelvl", volume = "Volume", order = "Order";
    const std::string orderText = "3,1,2,5,4";
    auto write = [&](int i) {
        store->SetInt(purse, i);
        if (i % 7 == 0) store->SetInt(income, i / 7);
        if (i % 11 == 0) store->SetFloat(volume, float(i) / 1000.f);
        if (i % 13 == 0) store->SetString(order, orderText);
    };
    for (int i = 0; i < 200; ++i)
        write(i);
    const long sqliteBefore = SqliteMemory::heapAllocations();
    EXPECT_GT(sqliteBefore, opening) << "SQLite's blocks are counted as they are first taken";
    long heap = 0;
    {
        AllocationCount count;
        for (int i = 200; i < 600; ++i)
            write(i);
        heap = count.allocations();
    }
    EXPECT_EQ(heap, 0);
    EXPECT_EQ(SqliteMemory::heapAllocations() - sqliteBefore, 0);
    EXPECT_EQ(store->GetInt(purse), 599);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

INSTANTIATE_TEST_SUITE_P(Store, WarmWrite, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnDisk" : "InMemory"; });

} // namespace
