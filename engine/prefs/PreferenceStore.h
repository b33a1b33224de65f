#pragma once
#include <functional>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

// Persistent int, float and string values by key, in one SQLite file. Every Set has been committed
// to the database when it returns, so the value outlives the process being killed right after.
//
// Each value is stored with its type: reading a key as another type than it was last set with gives
// the default, and setting a key with another type replaces it.
//
// A damaged file (not a database, a corrupted header or page, a failed integrity check, a foreign
// schema) is renamed to "<path>.corrupt-<UTC time>" together with its -wal, -shm and -journal files,
// a warning goes to WarningSink(), and a fresh, empty store begins at the same path. When no file
// can be used at all (the path is a directory, its folder cannot be made, the file is locked by
// another process) the store warns and keeps its values in memory for this run only; Path() then
// reports ":memory:". So Open always gives a working store (nullptr only if SQLite cannot allocate
// even an in-memory database), and later failures of a Get or Set are warnings, never exceptions.
//
// One store is used from one thread at a time: its prepared statements are shared by all calls.
class PreferenceStore {
public:
    using WarningFunction = std::function<void(const std::string&)>;

    // ":memory:" gives a store that lasts as long as the object. Missing parent folders are made.
    static std::unique_ptr<PreferenceStore> Open(const std::string& path);
    // $XDG_DATA_HOME/tidewick/prefs.db, else $HOME/.local/share/tidewick/prefs.db.
    static std::string DefaultPath();
    // Receives every warning; prints to standard error until replaced. An empty function silences.
    static WarningFunction& WarningSink();

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool HasKey(const std::string& key) const;

    int GetInt(const std::string& key) const;
    int GetInt(const std::string& key, int defaultValue) const;
    float GetFloat(const std::string& key) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // The database file in use.
    std::string Path() const;

private:
    PreferenceStore(sqlite3* db, std::string path, sqlite3_stmt* hasKey, sqlite3_stmt* get,
                    sqlite3_stmt* set);

    // Leaves getStatement on the key's row when it holds a value of the given type.
    bool FindTyped(const std::string& key, int type) const;
    void BindKeyAndType(const std::string& key, int type);
    void CommitSet(const std::string& key);

    sqlite3* db;
    std::string path;
    sqlite3_stmt* hasKeyStatement;
    sqlite3_stmt* getStatement;
    sqlite3_stmt* setStatement;
};

} // namespace Engine
