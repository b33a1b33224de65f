// One write to the preference store, as the game makes when a coin is earned: the purse, an int
// under a key the store already holds. A store in memory (every headless run) and one on disk in
// a folder of its own (the program's), each write committed before it returns.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/AllocationCounter.h"
#include "bench/SqliteAllocations.h"
#include "engine/prefs/PreferenceStore.h"

namespace {
namespace fs = std::filesystem;

// Writes before counting begins, so the page cache and the statements are warm.
constexpr int kWarmWrites = 200;

void BM_PreferenceWrite(benchmark::State& state) {
    const bool onDisk = state.range(0) != 0;
    const fs::path dir = fs::temp_directory_path() / ("tidewick-prefsbench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::string path = ":memory:";
    if (onDisk) path = (dir / "prefs.db").string();
    auto store = Engine::PreferenceStore::Open(path);
    if (!store || (onDisk && store->path() == ":memory:")) {
        state.SkipWithError("the store did not open");
        return;
    }
    const std::string key = "Coin_currency";
    int value = 0;
    for (int i = 0; i < kWarmWrites; ++i)
        store->SetInt(key, ++value);

    const long heapBefore = Bench::HeapAllocations();
    const long sqliteBefore = Bench::SqliteAllocations();
    for (auto _ : state)
        store->SetInt(key, ++value);
    const double writes = double(state.iterations());
    state.counters["heap_allocs_per_write"] = double(Bench::HeapAllocations() - heapBefore) / writes;
    state.counters["sqlite_allocs_per_write"] = double(Bench::SqliteAllocations() - sqliteBefore) / writes;
    if (store->GetInt(key, -1) != value) state.SkipWithError("the last write did not read back");
    store.reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_PreferenceWrite)->ArgName("on_disk")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
