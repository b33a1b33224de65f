#include "engine/prefs/PreferenceStore.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace Engine {
namespace {
namespace fs = std::filesystem;

constexpr const char* kMemoryPath = ":memory:";

// The type column. These numbers are in players' files, so they must never change.
enum ValueType : int { kInt = 1, kFloat = 2, kString = 3 };

// Another process holding a write lock gets this long to finish before a call gives up.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

void Warn(const std::string& text) {
    auto& sink = PreferenceStore::WarningSink();
    if (sink) sink(text);
}

bool IsFilePath(const std::string& path) {
    return !path.empty() && path != kMemoryPath;
}

// Resets the statement whatever way the call that used it ends, so no read transaction stays open
// and the next call starts clean.
class StatementScope {
public:
    explicit StatementScope(sqlite3_stmt* statement) : statement(statement) {}
    ~StatementScope() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    sqlite3_stmt* statement;
};

enum class OpenFailure {
    None,
    Damaged, // the file is there but is not a usable preference database
    Busy,    // another process keeps it locked; the file itself may be fine
};

struct Attempt {
    sqlite3* db = nullptr;
    sqlite3_stmt* hasKey = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    OpenFailure failure = OpenFailure::None;
    std::string reason;
};

void CloseFailed(Attempt& attempt, bool hadWal) {
    sqlite3_finalize(attempt.hasKey);
    sqlite3_finalize(attempt.get);
    sqlite3_finalize(attempt.set);
    if (attempt.db) {
        // Closing the last connection would checkpoint a WAL into the main file; a file that is
        // being moved aside should keep the bytes it had, for whoever looks at it later. A WAL that
        // only this attempt made is empty and is better deleted by the normal close.
        if (hadWal) sqlite3_db_config(attempt.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(attempt.db);
    }
    attempt.db = nullptr;
    attempt.hasKey = attempt.get = attempt.set = nullptr;
}

bool Fail(Attempt& attempt, int rc, const std::string& what) {
    int primary = rc & 0xff;
    attempt.failure =
        primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? OpenFailure::Busy : OpenFailure::Damaged;
    attempt.reason = what + ": " + (attempt.db ? sqlite3_errmsg(attempt.db) : sqlite3_errstr(rc));
    return false;
}

// Runs a statement that yields at most one interesting text cell (a pragma's answer); `out` gets the
// first column of the first row.
bool QueryText(Attempt& attempt, const char* sql, std::string* out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(attempt.db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return Fail(attempt, rc, sql);
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && out) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        *out = text ? text : "";
    }
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return Fail(attempt, rc, sql);
    return true;
}

bool Damaged(Attempt& attempt, std::string reason) {
    attempt.failure = OpenFailure::Damaged;
    attempt.reason = std::move(reason);
    return false;
}

// The prefs table, if present, must be exactly what this store makes; a database with other tables
// but no prefs table belongs to something else.
bool EnsureSchema(Attempt& attempt) {
    sqlite3_stmt* info = nullptr;
    int rc = sqlite3_prepare_v2(attempt.db, "PRAGMA table_info(prefs)", -1, &info, nullptr);
    if (rc != SQLITE_OK) return Fail(attempt, rc, "reading the schema");
    int columns = 0;
    bool keyIsPrimary = false, hasType = false, hasValue = false, otherPrimary = false;
    while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
        ++columns;
        auto name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
        std::string column = name ? name : "";
        bool primary = sqlite3_column_int(info, 5) != 0;
        if (column == "key")
            keyIsPrimary = primary;
        else if (primary)
            otherPrimary = true;
        if (column == "type") hasType = true;
        if (column == "value") hasValue = true;
    }
    sqlite3_finalize(info);
    if (rc != SQLITE_DONE) return Fail(attempt, rc, "reading the schema");

    if (columns == 0) {
        std::string objects;
        if (!QueryText(attempt, "SELECT count(*) FROM sqlite_master", &objects)) return false;
        if (objects != "0") return Damaged(attempt, "the database has no prefs table");
        rc = sqlite3_exec(attempt.db,
                          "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                          "WITHOUT ROWID",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return Fail(attempt, rc, "creating the prefs table");
        return true;
    }
    if (columns != 3 || !keyIsPrimary || otherPrimary || !hasType || !hasValue)
        return Damaged(attempt, "the prefs table has the wrong columns");
    return true;
}

bool Prepare(Attempt& attempt, const char* sql, sqlite3_stmt** statement) {
    // Persistent: these live as long as the store and are reused by every call.
    int rc = sqlite3_prepare_v3(attempt.db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) return Fail(attempt, rc, "preparing the statements");
    return true;
}

bool Configure(Attempt& attempt, bool onDisk) {
    sqlite3_busy_timeout(attempt.db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(attempt.db, "main") == 1)
        return Damaged(attempt, "the file can only be read, not written");

    // The first read of the header: a file that is not a database fails here.
    if (!QueryText(attempt, "SELECT count(*) FROM sqlite_master", nullptr)) return false;

    std::string integrity;
    if (!QueryText(attempt, "PRAGMA integrity_check", &integrity)) return false;
    if (integrity != "ok") return Damaged(attempt, "integrity check failed: " + integrity);

    std::string mode;
    if (!QueryText(attempt, "PRAGMA journal_mode=WAL", &mode)) return false;
    if (onDisk && mode != "wal")
        Warn("PreferenceStore: " + std::string(sqlite3_db_filename(attempt.db, "main")) +
             " could not use WAL; journal mode is " + mode);

    // In WAL mode NORMAL means a commit is written to the WAL (into the operating system's file
    // cache) before sqlite3_step returns, and only checkpoints fsync. Killing the process cannot
    // lose what the operating system already holds, so every Set survives kill -9 either way; what
    // FULL adds is an fsync per commit, which only matters for power loss or a kernel crash. The
    // game writes through on every change (each coin collected, say) from the frame loop, where an
    // fsync per write costs milliseconds; after a power cut NORMAL still leaves a consistent
    // database, missing only the writes since the last checkpoint. So: NORMAL.
    if (!QueryText(attempt, "PRAGMA synchronous=NORMAL", nullptr)) return false;

    if (!EnsureSchema(attempt)) return false;

    return Prepare(attempt, "SELECT 1 FROM prefs WHERE key = ?1", &attempt.hasKey) &&
           Prepare(attempt, "SELECT type, value FROM prefs WHERE key = ?1", &attempt.get) &&
           Prepare(attempt,
                   "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                   &attempt.set);
}

Attempt TryOpen(const std::string& path) {
    std::error_code ec;
    bool hadWal = IsFilePath(path) && fs::exists(path + "-wal", ec);
    Attempt attempt;
    int rc = sqlite3_open_v2(path.c_str(), &attempt.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        Fail(attempt, rc, "opening");
    else
        Configure(attempt, IsFilePath(path));
    if (attempt.failure != OpenFailure::None) CloseFailed(attempt, hadWal);
    return attempt;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool AnyExists(const std::string& base) {
    std::error_code ec;
    if (fs::exists(base, ec)) return true;
    for (auto suffix : kSidecars)
        if (fs::exists(base + suffix, ec)) return true;
    return false;
}

// Renames the file and its sidecars to one fresh "<path>.corrupt-<stamp>" name (the sidecars keep
// their suffixes, so SQLite can open the set as it was). Returns the new name, or "" with `error`.
std::string MoveAside(const std::string& path, std::string* error) {
    std::string base = path + ".corrupt-" + UtcStamp();
    std::string aside = base;
    for (int n = 2; AnyExists(aside); ++n)
        aside = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        *error = "could not rename it: " + ec.message();
        return "";
    }
    for (auto suffix : kSidecars) {
        std::string sidecar = path + suffix;
        if (!fs::exists(sidecar, ec)) continue;
        fs::rename(sidecar, aside + suffix, ec);
        // A WAL left beside the fresh database would be replayed into it, so it must go one way
        // or another.
        if (ec && !fs::remove(sidecar, ec)) {
            *error = "could not move or remove " + sidecar + ": " + ec.message();
            return "";
        }
    }
    return aside;
}
} // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path) {
    bool onDisk = IsFilePath(path);
    std::error_code ec;
    if (onDisk) {
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
    }
    bool existed = onDisk && fs::is_regular_file(path, ec);

    Attempt attempt = TryOpen(path);
    if (attempt.failure == OpenFailure::Damaged && existed) {
        std::string error;
        std::string aside = MoveAside(path, &error);
        if (aside.empty()) {
            Warn("PreferenceStore: " + path + " is unusable (" + attempt.reason + ") and " + error +
                 "; preferences are kept in memory for this run only");
            return Open(kMemoryPath);
        }
        Warn("PreferenceStore: " + path + " is unusable (" + attempt.reason + "); moved it to " + aside +
             " and started a fresh store");
        attempt = TryOpen(path);
    }
    if (attempt.failure != OpenFailure::None) {
        if (!onDisk) {
            // Only running out of memory gets here; there is nothing left to fall back on.
            Warn("PreferenceStore: cannot open an in-memory store (" + attempt.reason + ")");
            return nullptr;
        }
        Warn("PreferenceStore: cannot use " + path + " (" + attempt.reason +
             "); preferences are kept in memory for this run only");
        return Open(kMemoryPath);
    }
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(attempt.db, onDisk ? path : kMemoryPath,
                                                                attempt.hasKey, attempt.get, attempt.set));
}

std::string PreferenceStore::DefaultPath() {
    // XDG asks that a relative XDG_DATA_HOME be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "tidewick" / "prefs.db").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return (fs::path(home) / ".local" / "share" / "tidewick" / "prefs.db").string();
    return (fs::path("tidewick") / "prefs.db").string();
}

PreferenceStore::WarningFunction& PreferenceStore::WarningSink() {
    static WarningFunction sink = [](const std::string& text) {
        std::fprintf(stderr, "warning: %s\n", text.c_str());
        std::fflush(stderr);
    };
    return sink;
}

PreferenceStore::PreferenceStore(sqlite3* db, std::string path, sqlite3_stmt* hasKey, sqlite3_stmt* get,
                                 sqlite3_stmt* set)
    : db(db), path(std::move(path)), hasKeyStatement(hasKey), getStatement(get), setStatement(set) {}

PreferenceStore::~PreferenceStore() {
    sqlite3_finalize(hasKeyStatement);
    sqlite3_finalize(getStatement);
    sqlite3_finalize(setStatement);
    sqlite3_close_v2(db);
}

bool PreferenceStore::HasKey(const std::string& key) const {
    StatementScope scope(hasKeyStatement);
    sqlite3_bind_text64(hasKeyStatement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    int rc = sqlite3_step(hasKeyStatement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Warn("PreferenceStore: could not look up \"" + key + "\" in " + path + ": " + sqlite3_errmsg(db));
    return rc == SQLITE_ROW;
}

bool PreferenceStore::FindTyped(const std::string& key, int type) const {
    sqlite3_bind_text64(getStatement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    int rc = sqlite3_step(getStatement);
    if (rc == SQLITE_ROW) return sqlite3_column_int(getStatement, 0) == type;
    if (rc != SQLITE_DONE)
        Warn("PreferenceStore: could not read \"" + key + "\" from " + path + ": " + sqlite3_errmsg(db));
    return false;
}

int PreferenceStore::GetInt(const std::string& key) const {
    return GetInt(key, 0);
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    StatementScope scope(getStatement);
    if (!FindTyped(key, kInt) || sqlite3_column_type(getStatement, 1) != SQLITE_INTEGER) return defaultValue;
    sqlite3_int64 value = sqlite3_column_int64(getStatement, 1);
    if (value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

float PreferenceStore::GetFloat(const std::string& key) const {
    return GetFloat(key, 0.0f);
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
    StatementScope scope(getStatement);
    if (!FindTyped(key, kFloat)) return defaultValue;
    switch (sqlite3_column_type(getStatement, 1)) {
    case SQLITE_FLOAT:
    case SQLITE_INTEGER:
        return static_cast<float>(sqlite3_column_double(getStatement, 1));
    case SQLITE_NULL:
        // SQLite stores a NaN as NULL (see SetFloat).
        return std::numeric_limits<float>::quiet_NaN();
    default:
        return defaultValue;
    }
}

std::string PreferenceStore::GetString(const std::string& key) const {
    return GetString(key, std::string());
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    StatementScope scope(getStatement);
    if (!FindTyped(key, kString) || sqlite3_column_type(getStatement, 1) != SQLITE_TEXT) return defaultValue;
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(getStatement, 1));
    int bytes = sqlite3_column_bytes(getStatement, 1);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

void PreferenceStore::BindKeyAndType(const std::string& key, int type) {
    sqlite3_bind_text64(setStatement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(setStatement, 2, type);
}

// Outside an explicit transaction each statement is its own transaction, so SQLITE_DONE means the
// value is committed.
void PreferenceStore::CommitSet(const std::string& key) {
    int rc = sqlite3_step(setStatement);
    if (rc != SQLITE_DONE)
        Warn("PreferenceStore: could not store \"" + key + "\" in " + path + ": " + sqlite3_errmsg(db));
}

void PreferenceStore::SetInt(const std::string& key, int value) {
    StatementScope scope(setStatement);
    BindKeyAndType(key, kInt);
    sqlite3_bind_int(setStatement, 3, value);
    CommitSet(key);
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
    StatementScope scope(setStatement);
    BindKeyAndType(key, kFloat);
    // A float widens to a double exactly, so it reads back bit for bit. SQLite turns a NaN into NULL.
    sqlite3_bind_double(setStatement, 3, static_cast<double>(value));
    CommitSet(key);
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    StatementScope scope(setStatement);
    BindKeyAndType(key, kString);
    sqlite3_bind_text64(setStatement, 3, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    CommitSet(key);
}

std::string PreferenceStore::Path() const {
    return path;
}

} // namespace Engine
