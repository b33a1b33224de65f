// The preference store's typed reads over values it did not write: rows of any key, type tag and
// SQLite value are put into a store file behind its back (as a hand edit or damage SQLite cannot
// see would), then every key is read as each type, with and without limits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <vector>

#include "fuzz/FuzzRuntime.h"

namespace {

struct Limit {
    bool set = false;
    bool isInt = false;
    double min = 0, max = 0;
};

void InsertRows(const std::string& path, FuzzedDataProvider& input, std::vector<std::string>& keys) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1,
                           &insert, nullptr) != SQLITE_OK)
        std::abort();
    int rows = input.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < rows && input.remaining_bytes() > 0; ++i) {
        std::string key = input.ConsumeRandomLengthString(16);
        // A key given again replaces its row; it is read (and limited) once.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // Mostly the store's own tags (1 int, 2 float, 3 string), sometimes one it never writes.
        sqlite3_bind_int(insert, 2,
                         input.ConsumeBool() ? input.ConsumeIntegralInRange(1, 3)
                                             : input.ConsumeIntegral<int>());
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0: sqlite3_bind_int64(insert, 3, input.ConsumeIntegral<int64_t>()); break;
        case 1: sqlite3_bind_double(insert, 3, input.ConsumeFloatingPoint<double>()); break;
        case 2: {
            static const double extremes[] = {NAN, INFINITY, -INFINITY, 1e308, -1e308,
                                              3e9, -3e9,     3.5e38,    1e-320};
            sqlite3_bind_double(insert, 3,
                                extremes[input.ConsumeIntegralInRange<size_t>(0, std::size(extremes) - 1)]);
            break;
        }
        case 3:
            sqlite3_bind_text(insert, 3, input.ConsumeRandomLengthString(64).c_str(), -1, SQLITE_TRANSIENT);
            break;
        case 4: {
            auto bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 32));
            sqlite3_bind_blob(insert, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: sqlite3_bind_null(insert, 3); break;
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Engine::PreferenceStore::WarningSink() = {};
        return true;
    }();
    (void)quiet;
    FuzzedDataProvider input(data, size);
    const std::string path = (Fuzz::ScratchFolder() / "prefs.db").string();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(path + suffix);

    // The store makes its own file first, so the rows land in its schema.
    if (!Engine::PreferenceStore::Open(path)) std::abort();
    std::vector<std::string> keys;
    InsertRows(path, input, keys);

    auto store = Engine::PreferenceStore::Open(path);
    if (!store) std::abort();
    std::vector<Limit> limits(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!input.ConsumeBool()) continue;
        auto& limit = limits[i];
        limit.set = true;
        limit.isInt = input.ConsumeBool();
        if (limit.isInt) {
            int a = input.ConsumeIntegral<int>(), b = input.ConsumeIntegral<int>();
            limit.min = std::min(a, b);
            limit.max = std::max(a, b);
            store->LimitInt(keys[i], a < b ? a : b, a < b ? b : a);
        } else {
            float a = input.ConsumeFloatingPointInRange(-1e30f, 1e30f),
                  b = input.ConsumeFloatingPointInRange(-1e30f, 1e30f);
            limit.min = std::min(a, b);
            limit.max = std::max(a, b);
            store->LimitFloat(keys[i], float(limit.min), float(limit.max));
        }
    }
    // A default outside every limit, so a value given back can be told from one refused.
    const int intDefault = -7;
    const float floatDefault = -7.25f;
    for (size_t i = 0; i < keys.size(); ++i) {
        int asInt = store->GetInt(keys[i], intDefault);
        float asFloat = store->GetFloat(keys[i], floatDefault);
        store->GetString(keys[i], "default");
        store->HasKey(keys[i]);
        if (limits[i].set) {
            const auto& limit = limits[i];
            bool intOutside = asInt != intDefault && (asInt < limit.min || asInt > limit.max);
            bool floatOutside = asFloat != floatDefault && !(asFloat >= limit.min && asFloat <= limit.max);
            if (intOutside || floatOutside) {
                std::fprintf(stderr, "key \"%s\" limited to [%.9g, %.9g] (%s) read as int %d, float %.9g\n",
                             keys[i].c_str(), limit.min, limit.max, limit.isInt ? "int" : "float", asInt,
                             double(asFloat));
                std::abort();
            }
        }
    }
    return 0;
}
