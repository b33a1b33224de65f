#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
// a warning goes to WarningSink(), and a fresh, empty store begins at the same path. Nothing else
// moves a file aside. A sound file that can only be read (its own or its folder's permissions) is
// copied into memory: the run plays with the values it holds, one warning says progress will not
// be saved, and the file is left as it is. When no file can be used at all (the path is a
// directory, its folder cannot be made, the file is locked by another process) the store warns and
// keeps its values in memory for this run only. In both cases path() reports ":memory:". A value
// that cannot be written later (the disk is full) is kept in memory and still read for the rest of
// the run, with one warning that progress is not being saved, and is written once the file takes a
// write again. So Open always gives
// a working store (nullptr only if SQLite cannot allocate even an in-memory database), and later failures of
// a Get or Set are warnings, never exceptions.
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

    // The values a key may take. A stored value outside them (a store edited by hand, damage SQLite
    // cannot see, a value NaN) reads as absent, the caller's default, with one warning per key: the
    // game then never truncates, shows or advances a value it would overflow on. Without a limit a
    // number still reads as absent when its type cannot hold it (an int past 32 bits, a double past
    // a float).
    void LimitInt(const std::string& key, int min, int max);
    void LimitFloat(const std::string& key, float min, float max);

    // The database file in use.
    std::string path() const;

    // Grows with every Set and every new limit, so a reader that polls stored values can tell
    // cheaply whether any may read differently since it last read them.
    uint64_t revision() const { return revision_; }

private:
    PreferenceStore(sqlite3* db, std::string path, sqlite3_stmt* hasKey, sqlite3_stmt* get,
                    sqlite3_stmt* set);

    // A value that could not be written (a full disk): it is what the key reads for the rest of the
    // run, and it is written again with the next Set that reaches the file, or at the end.
    struct Unsaved {
        int type = 0;
        int64_t integer = 0;
        double real = 0;
        std::string text;
    };
    void Put(const std::string& key, Unsaved value);
    // Writes the value; true once it is committed.
    bool Write(const std::string& key, const Unsaved& value);
    // Writes the values kept back, oldest first, until one fails.
    void WriteUnsaved();
    const Unsaved* FindUnsaved(const std::string& key) const;

    // Leaves getStatement on the key's row when it holds a value of the given type.
    bool FindTyped(const std::string& key, int type) const;
    // The default in place of a stored value that cannot be used; the key's first such read warns.
    template <class T> T Unusable(const std::string& key, const std::string& stored, T defaultValue) const;

    sqlite3* db;
    std::string storePath;
    sqlite3_stmt* hasKeyStatement;
    sqlite3_stmt* getStatement;
    sqlite3_stmt* setStatement;
    std::map<std::string, std::pair<double, double>> limits;
    mutable std::set<std::string> warnedKeys;
    // In the order they were first kept back; a key appears once.
    std::vector<std::pair<std::string, Unsaved>> unsaved;
    uint64_t revision_ = 0;
};

} // namespace Engine
