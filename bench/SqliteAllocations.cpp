#include "bench/SqliteAllocations.h"

#include <sqlite3.h>

#include <atomic>

namespace {
std::atomic<long> sqliteAllocs{0};
sqlite3_mem_methods sqliteOwn{};

void* CountedMalloc(int n) {
    sqliteAllocs.fetch_add(1, std::memory_order_relaxed);
    return sqliteOwn.xMalloc(n);
}
void* CountedRealloc(void* p, int n) {
    sqliteAllocs.fetch_add(1, std::memory_order_relaxed);
    return sqliteOwn.xRealloc(p, n);
}

// SQLite takes a new allocator only before it first initialises, which opening a database does;
// static initialisation runs before any benchmark opens one.
const bool installed = [] {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &sqliteOwn) != SQLITE_OK) return false;
    static sqlite3_mem_methods counted = sqliteOwn;
    counted.xMalloc = CountedMalloc;
    counted.xRealloc = CountedRealloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) == SQLITE_OK;
}();
} // namespace

long Bench::SqliteAllocations() { return installed ? sqliteAllocs.load(std::memory_order_relaxed) : -1; }
