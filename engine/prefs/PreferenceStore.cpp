#include "engine/prefs/PreferenceStore.h"

#include "engine/prefs/SqliteMemory.h"

#include <sqlite3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace Engine {
namespace {
namespace fs = std::filesystem;

constexpr const char* kMemoryPath = ":memory:";

// The type column. These numbers are in players' files, so they must never change.
enum ValueType : int { kInt = 1, kFloat = 2, kString = 3 };

// Another process holding a write lock gets this long to finish before a call gives up.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

#ifdef __EMSCRIPTEN__
// In the browser the file lives in memory, and IndexedDB keeps a copy of every file that changed,
// each written whole, at every sync. A rollback journal leaves the database as one small file at
// rest, so a Set stores a few kilobytes; a WAL would grow with every Set until a checkpoint and be
// stored whole each time, with its index beside it. The page has one connection, so WAL's readers
// beside a writer buy nothing there.
constexpr const char* kJournalMode = "DELETE";

// Writes the page's files through to IndexedDB, where they outlive the tab. IndexedDB answers
// later: a Set while a sync is under way asks for one more after it, so the last value always
// lands and syncs never pile up. (JavaScript, which clang-format would lay out as C++ and break.)
// clang-format off
EM_JS(void, SyncBrowserStorage, (), {
    if (typeof IDBFS === 'undefined') return;
    if (Module.storageSync) {
        Module.storageSync.again = true;
        return;
    }
    var run = function() {
        Module.storageSync = { again: false };
        FS.syncfs(false, function(error) {
            if (error && !Module.storageSyncFailed) {
                Module.storageSyncFailed = true; // once: a browser without storage refuses every time
                err('PreferenceStore: the browser could not keep the preferences: ' + error);
            }
            var again = Module.storageSync.again;
            Module.storageSync = null;
            if (again) run();
        });
    };
    run();
});

// Puts the store's file straight into the IndexedDB database its folder is mounted from, in one
// transaction asked for before this returns, the way the mount's own sync writes it (so the
// page's next start reads it back as usual). A full sync first reads back every stored key, which
// takes several round trips to IndexedDB: a player closing the tab right after winning a level
// would lose the level. The rollback journal is gone once a Set has committed, and any copy of it
// a sync may have stored is deleted, so a restart never finds a stale journal to roll back.
// Returns 0 when the database is not open yet or refuses, so the caller syncs the whole folder.
EM_JS(int, StoreFileInBrowser, (const char* pathText), {
    if (typeof IDBFS === 'undefined') return 0;
    try {
        var path = UTF8ToString(pathText);
        var mount = FS.lookupPath(path).node.mount;
        var db = IDBFS.dbs[mount.mountpoint];
        if (!db) return 0;
        var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        var failed = function(error) {
            if (!Module.storageSyncFailed) {
                Module.storageSyncFailed = true;
                err('PreferenceStore: the browser could not keep the preferences: ' + error);
            }
        };
        transaction.onerror = function(event) { failed(transaction.error); event.preventDefault(); };
        // The folders between the mount and the file, so a restart can make them before the file.
        var folder = PATH.dirname(path);
        while (folder.length > mount.mountpoint.length) {
            var stat = FS.stat(folder);
            store.put({ 'timestamp': stat.mtime, 'mode': stat.mode }, folder);
            folder = PATH.dirname(folder);
        }
        IDBFS.loadLocalEntry(path, function(error, entry) {
            if (error) throw error;
            store.put(entry, path);
        });
        store.delete(path + '-journal');
        if (transaction.commit) transaction.commit();
        return 1;
    } catch (error) {
        return 0;
    }
});
// clang-format on
#else
constexpr const char* kJournalMode = "WAL";
#endif

void Warn(const std::string& text) {
    auto& sink = PreferenceStore::WarningSink();
    if (sink) sink(text);
}

bool IsFilePath(const std::string& path) { return !path.empty() && path != kMemoryPath; }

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
    Damaged,  // the file is there but is not a usable preference database
    Busy,     // another process keeps it locked; the file itself may be fine
    ReadOnly, // the file (or its folder) cannot be written; what it holds may be fine
    Unusable, // the path or the system refuses it (a folder, no space, an I/O error): not the file's fault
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

// Only what proves the bytes wrong counts as damage: a file is moved aside for nothing else.
OpenFailure FailureOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return OpenFailure::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return OpenFailure::ReadOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_NOLFS:
    case SQLITE_INTERRUPT: return OpenFailure::Unusable;
    default: return OpenFailure::Damaged;
    }
}

bool Fail(Attempt& attempt, int rc, const std::string& what) {
    attempt.failure = FailureOf(rc);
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
bool EnsureSchema(Attempt& attempt, bool mayCreate) {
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
        if (!mayCreate) return true;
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

// The first read of the header (a file that is not a database fails here), the integrity check
// (damaged pages), and the table's shape.
bool CheckContents(Attempt& attempt, bool mayCreate) {
    if (!QueryText(attempt, "SELECT count(*) FROM sqlite_master", nullptr)) return false;
    std::string integrity;
    if (!QueryText(attempt, "PRAGMA integrity_check", &integrity)) return false;
    if (integrity != "ok") return Damaged(attempt, "integrity check failed: " + integrity);
    return EnsureSchema(attempt, mayCreate);
}

bool Configure(Attempt& attempt, bool onDisk) {
    sqlite3_busy_timeout(attempt.db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(attempt.db, "main") == 1) {
        attempt.failure = OpenFailure::ReadOnly;
        attempt.reason = "the file can only be read, not written";
        return false;
    }

    if (!CheckContents(attempt, true)) return false;

    std::string mode;
    const std::string journal = std::string("PRAGMA journal_mode=") + kJournalMode;
    if (!QueryText(attempt, journal.c_str(), &mode)) return false;
    if (onDisk && sqlite3_stricmp(mode.c_str(), kJournalMode) != 0)
        Warn("PreferenceStore: " + std::string(sqlite3_db_filename(attempt.db, "main")) + " could not use " +
             kJournalMode + "; journal mode is " + mode);

    // In WAL mode NORMAL means a commit is written to the WAL (into the operating system's file
    // cache) before sqlite3_step returns, and only checkpoints fsync. Killing the process cannot
    // lose what the operating system already holds, so every Set survives kill -9 either way; what
    // FULL adds is an fsync per commit, which only matters for power loss or a kernel crash. The
    // game writes through on every change (each coin collected, say) from the frame loop, where an
    // fsync per write costs milliseconds; after a power cut NORMAL still leaves a consistent
    // database, missing only the writes since the last checkpoint. So: NORMAL.
    if (!QueryText(attempt, "PRAGMA synchronous=NORMAL", nullptr)) return false;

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

// SQLite's URI form of a file path: the characters that end or escape the path are encoded.
std::string FileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '?' || c == '#' || c == '%' || c < 0x20) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?" + query;
}

// A file that can be read but not written: its values are checked and copied into a store in
// memory, so the run plays on with the progress the player has; nothing is written back.
Attempt TryReadOnlyCopy(const std::string& path) {
    std::error_code ec;
    const bool hadWal = fs::exists(path + "-wal", ec);
    Attempt file;
    int rc = sqlite3_open_v2(FileUri(path, "mode=ro").c_str(), &file.db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(file.db, kBusyTimeoutMs);
        CheckContents(file, false);
    } else {
        Fail(file, rc, "opening to read");
    }
    // A WAL database in a folder that cannot be written cannot make its index file; with no WAL
    // beside it nothing is pending, and the file can be read as it stands.
    if (file.failure != OpenFailure::None && file.failure != OpenFailure::Damaged && !hadWal) {
        CloseFailed(file, false);
        file = Attempt{};
        rc = sqlite3_open_v2(FileUri(path, "mode=ro&immutable=1").c_str(), &file.db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK)
            CheckContents(file, false);
        else
            Fail(file, rc, "opening to read");
    }
    if (file.failure != OpenFailure::None) {
        CloseFailed(file, hadWal);
        return file;
    }

    Attempt copy;
    rc = sqlite3_open_v2(kMemoryPath, &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Fail(copy, rc, "opening memory");
    } else if (sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", file.db, "main")) {
        sqlite3_backup_step(backup, -1);
        rc = sqlite3_backup_finish(backup);
        if (rc != SQLITE_OK) Fail(copy, rc, "copying the stored values");
    } else {
        Fail(copy, sqlite3_errcode(copy.db), "copying the stored values");
    }
    CloseFailed(file, hadWal);
    if (copy.failure == OpenFailure::None) Configure(copy, false);
    if (copy.failure != OpenFailure::None) CloseFailed(copy, false);
    return copy;
}

// SQLite reads a WAL up to its first frame that fails its checksum and silently drops the rest. A
// torn last frame (power lost mid-write) is expected; a bad frame with good frames of the same WAL
// after it is damage, and the values written last are lost without a word. Returns what is wrong,
// or "" for a sound WAL.
std::string WalDamage(const std::string& walPath) {
    std::ifstream in(walPath, std::ios::binary);
    const std::vector<unsigned char> wal((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    constexpr size_t kHeader = 32, kFrameHeader = 24;
    if (wal.size() <= kHeader) return "";
    auto word = [&](size_t at, bool bigEndian) {
        const unsigned char* b = wal.data() + at;
        return bigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                         : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    };
    const uint32_t magic = word(0, true);
    if (magic != 0x377f0682 && magic != 0x377f0683) return "its header is not a WAL header";
    const bool bigEndian = magic == 0x377f0683;
    const uint32_t pageSize = word(8, true);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return "its header gives no page size";
    uint32_t s0 = 0, s1 = 0;
    auto sum = [&](size_t at, size_t bytes) {
        for (size_t i = at; i + 8 <= at + bytes; i += 8) {
            s0 += word(i, bigEndian) + s1;
            s1 += word(i + 4, bigEndian) + s0;
        }
    };
    sum(0, 24);
    const bool headerGood = s0 == word(24, true) && s1 == word(28, true);
    const uint32_t salt1 = word(16, true), salt2 = word(20, true);
    const size_t frameSize = kFrameHeader + pageSize;
    bool broken = !headerGood;
    size_t frame = 0;
    for (size_t at = kHeader; at + frameSize <= wal.size(); at += frameSize, ++frame) {
        const bool ours = word(at + 8, true) == salt1 && word(at + 12, true) == salt2;
        if (broken) {
            if (ours)
                return headerGood ? "a frame before frame " + std::to_string(frame) + " fails its checksum"
                                  : "its header fails its checksum";
            continue;
        }
        if (!ours) {
            broken = true;
            continue;
        }
        sum(at, 8);
        sum(at + kFrameHeader, pageSize);
        if (s0 != word(at + 16, true) || s1 != word(at + 20, true)) broken = true;
    }
    return "";
}

// Reading a file it cannot write, SQLite still makes its -wal and -shm, with the file's own mode:
// left behind, a -shm its owner cannot write would make the owner's next run read-only too. Only
// what this run made, and only while the WAL is empty, is removed.
void RemoveEmptySidecars(const std::string& path, bool hadWal, bool hadShm) {
    std::error_code ec;
    if (!hadWal && fs::exists(path + "-wal", ec) && fs::file_size(path + "-wal", ec) == 0 && !ec)
        fs::remove(path + "-wal", ec);
    if (!hadShm && !fs::exists(path + "-wal", ec)) fs::remove(path + "-shm", ec);
}

// Keeps a copy of the file set as it was, for whoever looks into what went wrong.
std::string CopyAside(const std::string& path, const std::string& aside) {
    std::error_code ec;
    fs::copy_file(path, aside, ec);
    if (ec) return "";
    for (auto suffix : kSidecars)
        if (fs::exists(path + suffix, ec)) fs::copy_file(path + suffix, aside + suffix, ec);
    return aside;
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
    SqliteMemory::Install();
    bool onDisk = IsFilePath(path);
    std::error_code ec;
    if (onDisk) {
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
    }
    bool existed = onDisk && fs::is_regular_file(path, ec);
    if (existed && fs::is_regular_file(path + "-wal", ec)) {
        if (std::string damage = WalDamage(path + "-wal"); !damage.empty()) {
            // What SQLite can still read is the player's progress up to the damage: the store goes
            // on with it, and the files as they were are kept beside it.
            std::string base = path + ".corrupt-" + UtcStamp(), aside = base;
            for (int n = 2; AnyExists(aside); ++n)
                aside = base + "-" + std::to_string(n);
            aside = CopyAside(path, aside);
            Warn("PreferenceStore: " + path + "-wal is damaged (" + damage +
                 "); the values written from the damaged part on are lost" +
                 (aside.empty() ? std::string() : "; the damaged files are copied to " + aside));
        }
    }

    const bool hadWal = onDisk && fs::exists(path + "-wal", ec),
               hadShm = onDisk && fs::exists(path + "-shm", ec);
    Attempt attempt = TryOpen(path);
    if (attempt.failure == OpenFailure::ReadOnly && existed) {
        Attempt copy = TryReadOnlyCopy(path);
        RemoveEmptySidecars(path, hadWal, hadShm);
        if (copy.failure == OpenFailure::None) {
            Warn("PreferenceStore: " + path + ": " + attempt.reason +
                 "; playing on with the progress it holds, but progress will not be saved");
            return std::unique_ptr<PreferenceStore>(
                new PreferenceStore(copy.db, kMemoryPath, copy.hasKey, copy.get, copy.set));
        }
        // Read as it stands, the file shows what was wrong with it.
        if (copy.failure == OpenFailure::Damaged) attempt = copy;
    }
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
    : db(db), storePath(std::move(path)), hasKeyStatement(hasKey), getStatement(get), setStatement(set) {}

PreferenceStore::~PreferenceStore() {
    // A last try for what the disk had no room for; what still does not fit is lost with one warning.
    WriteUnsaved();
    if (!unsaved.empty())
        Warn("PreferenceStore: " + std::to_string(unsaved.size()) + " value(s) could not be stored in " +
             storePath + " and are lost: " + sqlite3_errmsg(db));
    sqlite3_finalize(hasKeyStatement);
    sqlite3_finalize(getStatement);
    sqlite3_finalize(setStatement);
    sqlite3_close_v2(db);
}

bool PreferenceStore::HasKey(const std::string& key) const {
    if (FindUnsaved(key)) return true;
    StatementScope scope(hasKeyStatement);
    sqlite3_bind_text64(hasKeyStatement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    int rc = sqlite3_step(hasKeyStatement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Warn("PreferenceStore: could not look up \"" + key + "\" in " + storePath + ": " +
             sqlite3_errmsg(db));
    return rc == SQLITE_ROW;
}

bool PreferenceStore::FindTyped(const std::string& key, int type) const {
    sqlite3_bind_text64(getStatement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    int rc = sqlite3_step(getStatement);
    if (rc == SQLITE_ROW) return sqlite3_column_int(getStatement, 0) == type;
    if (rc != SQLITE_DONE)
        Warn("PreferenceStore: could not read \"" + key + "\" from " + storePath + ": " + sqlite3_errmsg(db));
    return false;
}

int PreferenceStore::GetInt(const std::string& key) const { return GetInt(key, 0); }

template <class T>
T PreferenceStore::Unusable(const std::string& key, const std::string& stored, T defaultValue) const {
    if (warnedKeys.insert(key).second)
        Warn("PreferenceStore: the stored \"" + key + "\" in " + storePath + " is " + stored +
             ", which cannot be used; reading it as not set");
    return defaultValue;
}

void PreferenceStore::LimitInt(const std::string& key, int min, int max) {
    limits[key] = {min, max};
    ++revision_;
}

void PreferenceStore::LimitFloat(const std::string& key, float min, float max) {
    limits[key] = {min, max};
    ++revision_;
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    sqlite3_int64 value = 0;
    if (const Unsaved* held = FindUnsaved(key)) {
        if (held->type != kInt) return defaultValue;
        value = held->integer;
    } else {
        StatementScope scope(getStatement);
        if (!FindTyped(key, kInt) || sqlite3_column_type(getStatement, 1) != SQLITE_INTEGER)
            return defaultValue;
        value = sqlite3_column_int64(getStatement, 1);
    }
    auto limit = limits.find(key);
    if (value < INT_MIN || value > INT_MAX ||
        (limit != limits.end() &&
         (double(value) < limit->second.first || double(value) > limit->second.second)))
        return Unusable(key, std::to_string(value), defaultValue);
    return static_cast<int>(value);
}

float PreferenceStore::GetFloat(const std::string& key) const { return GetFloat(key, 0.0f); }

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
    double value = 0;
    if (const Unsaved* held = FindUnsaved(key)) {
        if (held->type != kFloat) return defaultValue;
        value = held->real;
    } else {
        StatementScope scope(getStatement);
        if (!FindTyped(key, kFloat)) return defaultValue;
        switch (sqlite3_column_type(getStatement, 1)) {
        case SQLITE_FLOAT:
        case SQLITE_INTEGER: value = sqlite3_column_double(getStatement, 1); break;
        case SQLITE_NULL:
            // SQLite stores a NaN as NULL (see Write).
            value = std::numeric_limits<double>::quiet_NaN();
            break;
        default: return defaultValue;
        }
    }
    auto shown = [value] {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", value);
        return std::string(text);
    };
    // Narrowing a finite double past a float's range is undefined; SetFloat never stores one.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        return Unusable(key, shown(), defaultValue);
    auto limit = limits.find(key);
    if (limit != limits.end() && !(value >= limit->second.first && value <= limit->second.second))
        return Unusable(key, shown(), defaultValue);
    return static_cast<float>(value);
}

std::string PreferenceStore::GetString(const std::string& key) const { return GetString(key, std::string()); }

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    if (const Unsaved* held = FindUnsaved(key)) return held->type == kString ? held->text : defaultValue;
    StatementScope scope(getStatement);
    if (!FindTyped(key, kString) || sqlite3_column_type(getStatement, 1) != SQLITE_TEXT) return defaultValue;
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(getStatement, 1));
    int bytes = sqlite3_column_bytes(getStatement, 1);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

bool PreferenceStore::Write(const std::string& key, const Unsaved& value) {
    StatementScope scope(setStatement);
    sqlite3_bind_text64(setStatement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(setStatement, 2, value.type);
    if (value.type == kInt) sqlite3_bind_int64(setStatement, 3, value.integer);
    // A float widens to a double exactly, so it reads back bit for bit. SQLite turns a NaN into NULL.
    if (value.type == kFloat) sqlite3_bind_double(setStatement, 3, value.real);
    if (value.type == kString)
        sqlite3_bind_text64(setStatement, 3, value.text.data(), value.text.size(), SQLITE_STATIC,
                            SQLITE_UTF8);
    // Outside an explicit transaction each statement is its own transaction, so SQLITE_DONE means
    // the value is committed.
    if (sqlite3_step(setStatement) != SQLITE_DONE) return false;
#ifdef __EMSCRIPTEN__
    if (IsFilePath(storePath) && !StoreFileInBrowser(storePath.c_str())) SyncBrowserStorage();
#endif
    return true;
}

const PreferenceStore::Unsaved* PreferenceStore::FindUnsaved(const std::string& key) const {
    for (const auto& [name, value] : unsaved)
        if (name == key) return &value;
    return nullptr;
}

void PreferenceStore::WriteUnsaved() {
    while (!unsaved.empty() && Write(unsaved.front().first, unsaved.front().second))
        unsaved.erase(unsaved.begin());
}

// A value the file does not take stays readable from memory: the game goes on with it (a won level
// stays won) instead of reading the old value back and replaying what was already done.
void PreferenceStore::Put(const std::string& key, Unsaved value) {
    ++revision_;
    const bool wasSaving = unsaved.empty();
    if (Write(key, value)) {
        for (auto it = unsaved.begin(); it != unsaved.end(); ++it)
            if (it->first == key) {
                unsaved.erase(it);
                break;
            }
        WriteUnsaved();
        return;
    }
    const std::string why = sqlite3_errmsg(db);
    bool kept = false;
    for (auto& [name, held] : unsaved)
        if (name == key) {
            held = std::move(value);
            kept = true;
        }
    if (!kept) unsaved.emplace_back(key, std::move(value));
    if (wasSaving)
        Warn("PreferenceStore: could not store \"" + key + "\" in " + storePath + ": " + why +
             "; progress is not being saved, and is kept for this run until the file takes it");
}

void PreferenceStore::SetInt(const std::string& key, int value) {
    Unsaved v;
    v.type = kInt;
    v.integer = value;
    Put(key, std::move(v));
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
    Unsaved v;
    v.type = kFloat;
    v.real = static_cast<double>(value);
    Put(key, std::move(v));
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    Unsaved v;
    v.type = kString;
    v.text = value;
    Put(key, std::move(v));
}

std::string PreferenceStore::path() const { return storePath; }

} // namespace Engine
