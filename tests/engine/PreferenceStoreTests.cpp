/*
 * Exercises PreferenceStore end to end: typed values, limits, revisions, paths, crashes, damaged
 * files, locks, permissions and a full disk. Most tests open a store in the fixture's folder,
 * change it through the store or behind its back, then reopen the same path to see what reached
 * the file. The file helpers and raw sqlite3 connections make the damage, and the fixture's list
 * of warnings shows what the store reported. A store has to be closed before its file is altered
 * or reopened for a persistence check, so tests let it go out of scope or reset it first. Tests
 * that kill a process or drop privileges do so in a forked child, which leaves the test process as
 * it was.
 */
#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/engine/StoreFolder.h"

namespace fs = std::filesystem;
using Engine::PreferenceStore;

namespace {

// Checked at compile time, so a change that makes the store copyable breaks the build instead of
// failing at run time.
static_assert(!std::is_copy_constructible_v<PreferenceStore>);
static_assert(!std::is_copy_assignable_v<PreferenceStore>);

// Binary mode keeps the bytes exact, which the comparisons of damaged files need. A file that
// cannot be opened gives an empty string, not an error, so a check on the content also stands in
// for a check that the file exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates first, so nothing of a longer earlier file is left behind the new bytes.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Opening for both reading and writing keeps the rest of the file; an output-only stream would
// truncate it and leave nothing but the patch. The file must already exist, and its length stays
// the same as long as the patch ends inside it.
void Overwrite(const fs::path& path, std::streamoff offset, const std::string& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets an environment variable for one scope and puts the old value back after.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. The name is kept as a pointer and used
    // again in the destructor, so it must outlive this object; string literals do.
    ScopedEnv(const char* name, const char* value) : name(name) {
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // it after the setenv or unsetenv below.
        if (const char* old = std::getenv(name)) saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    // Empty when the variable did not exist before, which is different from existing with an empty
    // value: the destructor unsets it in the first case and sets it in the second.
    std::optional<std::string> saved;
};

// Adds helpers to StoreFolder that build a full store, find the files moved aside and check the
// store that replaces them. Tests use its folder through dir and what the store reported through
// warnings.
class PreferenceStoreTest : public StoreFolder<::testing::Test> {
protected:
    PreferenceStoreTest() : StoreFolder("tidewick-prefs-") {}

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    // The files a damaged `name` was moved to, main file first; the sidecars keep their suffixes.
    std::vector<std::string> AsideFiles(const std::string& name) const {
        std::vector<std::string> found;
        for (auto& entry : fs::directory_iterator(dir)) {
            std::string file = entry.path().filename().string();
            // Finding the text at position 0 makes this a prefix test, so prefs.db itself and its
            // live sidecars do not match.
            if (file.rfind(name + ".corrupt-", 0) == 0) found.push_back(file);
        }
        // Directory order is unspecified. Sorting puts a main file before its sidecars, because a
        // name sorts ahead of the same name with a suffix, and -shm ahead of -wal. Tests index the
        // result on that basis.
        std::sort(found.begin(), found.end());
        return found;
    }

    // A real store file with enough rows to span many pages, closed (so fully checkpointed).
    void MakeFullDatabase(const std::string& path) {
        auto store = PreferenceStore::Open(path);
        // 400 values of 100 characters are 40000 bytes before keys and overhead, so cuts at 20000
        // bytes and patches at 20480 land inside the file. Shrinking this would move those tests
        // off their target.
        for (int i = 0; i < 400; ++i)
            store->SetString("key" + std::to_string(i), std::string(100, 'a' + i % 26));
        // The marker row: a reader that still sees the old data gets 12, while
        // ExpectFreshWorkingStore requires the key to be gone.
        store->SetInt("Level", 12);
    }

    // After a damaged file has been moved aside: the new store is empty, works, and persists.
    void ExpectFreshWorkingStore(const std::string& path, std::unique_ptr<PreferenceStore> store) {
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->path(), path);
        EXPECT_FALSE(store->HasKey("Level"));
        EXPECT_EQ(store->GetInt("Level", -1), -1);
        store->SetInt("Level", 3);
        store->SetString("LevelList", "{\"levels\":[3,1,2]}");
        EXPECT_EQ(store->GetInt("Level"), 3);
        // Closes the first store, so the values read below must come from the file and not from a
        // connection that is still open.
        store.reset();

        // The caller has usually collected the warning about the damaged file already, so the
        // check is that the count does not grow, not that it is zero.
        size_t before = warnings.size();
        auto reopened = PreferenceStore::Open(path);
        EXPECT_EQ(warnings.size(), before) << "the fresh store should be healthy";
        EXPECT_EQ(reopened->GetInt("Level"), 3);
        EXPECT_EQ(reopened->GetString("LevelList"), "{\"levels\":[3,1,2]}");
    }
};

TEST_F(PreferenceStoreTest, IntsRoundTripWithAndWithoutDefaults) {
    auto store = PreferenceStore::Open(":memory:");
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->HasKey("Level"));
    EXPECT_EQ(store->GetInt("Level"), 0);
    EXPECT_EQ(store->GetInt("Level", 7), 7);

    // 0 is also what GetInt gives for a missing key, so HasKey and the read with default 7 are
    // what prove that it was stored. INT_MAX and INT_MIN pin both ends of the range.
    for (int value : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
        store->SetInt("Level", value);
        EXPECT_TRUE(store->HasKey("Level"));
        EXPECT_EQ(store->GetInt("Level"), value);
        EXPECT_EQ(store->GetInt("Level", 7), value);
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, TheRevisionMovesWithEverySetAndLimitAndNeverWithAGet) {
    auto store = PreferenceStore::Open(":memory:");
    ASSERT_NE(store, nullptr);
    uint64_t seen = store->revision();
    // Compares with the revision at the previous call and then remembers the new one, so each
    // check covers just the steps since the last check.
    auto moved = [&] {
        const bool changed = store->revision() != seen;
        seen = store->revision();
        return changed;
    };
    store->GetInt("Level", 0);
    store->GetString("LevelList");
    store->HasKey("Level");
    EXPECT_FALSE(moved());
    store->SetInt("Level", 3);
    EXPECT_TRUE(moved());
    store->SetInt("Level", 3);
    EXPECT_TRUE(moved()) << "a set of the same value is still a set";
    store->SetFloat("MagnetPrice", 2.5f);
    EXPECT_TRUE(moved());
    store->SetString("LevelList", "{}");
    EXPECT_TRUE(moved());
    // A limit changes what a read gives without any set.
    store->LimitInt("Level", 0, 2);
    EXPECT_TRUE(moved());
    // The stored 3 lies outside 0 to 2, so the read falls back to the default, with no set in
    // between. Anything caching values by revision would miss this if limits did not move it.
    EXPECT_EQ(store->GetInt("Level", 0), 0);
    store->LimitFloat("MagnetPrice", 0.f, 1.f);
    EXPECT_TRUE(moved());
}

TEST_F(PreferenceStoreTest, FloatsRoundTripWithAndWithoutDefaults) {
    auto store = PreferenceStore::Open(":memory:");
    EXPECT_EQ(store->GetFloat("Speed"), 0.0f);
    EXPECT_EQ(store->GetFloat("Speed", 1.5f), 1.5f);

    // The comparisons are exact, with no tolerance: a float has to come back as the same value,
    // down to the smallest denormal and up to infinity.
    for (float value : {0.1f, -3.25f, 1e30f, -1e-30f, std::numeric_limits<float>::denorm_min(),
                        std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()}) {
        store->SetFloat("Speed", value);
        EXPECT_EQ(store->GetFloat("Speed"), value);
        EXPECT_EQ(store->GetFloat("Speed", 1.5f), value);
    }

    // -0.0f compares equal to 0.0f and NaN compares unequal to itself, so EXPECT_EQ cannot check
    // either one. The default 1.5f is positive and a number, so a lost value would fail both
    // checks.
    store->SetFloat("Speed", -0.0f);
    EXPECT_TRUE(std::signbit(store->GetFloat("Speed", 1.5f)));
    store->SetFloat("Speed", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(store->GetFloat("Speed", 1.5f)));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, StringsRoundTripWithAndWithoutDefaults) {
    auto store = PreferenceStore::Open(":memory:");
    EXPECT_EQ(store->GetString("LevelList"), "");
    EXPECT_EQ(store->GetString("LevelList", "{}"), "{}");

    std::string large(200000, 'z');
    // The explicit length 10 counts three letters, the NUL and six more letters. Without it the
    // string would end at the NUL and the test would not cover embedded ones.
    for (const std::string& value : {std::string("{\"levels\":[3,1,2]}"), std::string("Grüße, 魚, 🎣"),
                                     std::string("nul\0inside", 10), large}) {
        store->SetString("LevelList", value);
        EXPECT_EQ(store->GetString("LevelList"), value);
        EXPECT_EQ(store->GetString("LevelList", "{}"), value);
    }

    store->SetString("LevelList", "");
    EXPECT_TRUE(store->HasKey("LevelList"));
    EXPECT_EQ(store->GetString("LevelList", "{}"), "") << "a stored empty string is a value, not absence";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, ReadingAsAnotherTypeGivesTheDefault) {
    // Three keys, one per type, and each is read as the two other types with and without a
    // default. No conversion is expected in any direction, not even from int to float.
    auto store = PreferenceStore::Open(":memory:");
    store->SetInt("i", 5);
    store->SetFloat("f", 2.5f);
    store->SetString("s", "12");

    EXPECT_EQ(store->GetFloat("i"), 0.0f);
    EXPECT_EQ(store->GetFloat("i", 9.5f), 9.5f);
    EXPECT_EQ(store->GetString("i"), "");
    EXPECT_EQ(store->GetString("i", "d"), "d");

    EXPECT_EQ(store->GetInt("f"), 0);
    EXPECT_EQ(store->GetInt("f", 9), 9);
    EXPECT_EQ(store->GetString("f"), "");
    EXPECT_EQ(store->GetString("f", "d"), "d");

    EXPECT_EQ(store->GetInt("s"), 0) << "a string that looks like a number is still a string";
    EXPECT_EQ(store->GetInt("s", 9), 9);
    EXPECT_EQ(store->GetFloat("s"), 0.0f);
    EXPECT_EQ(store->GetFloat("s", 9.5f), 9.5f);

    // The mismatched reads above must not have changed or converted what is stored.
    EXPECT_EQ(store->GetInt("i"), 5);
    EXPECT_EQ(store->GetFloat("f"), 2.5f);
    EXPECT_EQ(store->GetString("s"), "12");
}

TEST_F(PreferenceStoreTest, SettingAnotherTypeReplacesTheValue) {
    auto store = PreferenceStore::Open(":memory:");
    // A key holds one value of one type. After the string is set, the earlier 5 is gone, so an int
    // read gives the default -1 instead of the old number.
    store->SetInt("k", 5);
    store->SetString("k", "five");
    EXPECT_EQ(store->GetInt("k", -1), -1);
    EXPECT_EQ(store->GetString("k"), "five");
    store->SetFloat("k", 5.5f);
    EXPECT_EQ(store->GetString("k", "none"), "none");
    EXPECT_EQ(store->GetFloat("k"), 5.5f);
    store->SetInt("k", 6);
    EXPECT_EQ(store->GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(store->GetInt("k"), 6);
}

// Values a damaged or hand-edited store can hold but the game cannot use read as not set.
TEST_F(PreferenceStoreTest, StoredValuesOutOfRangeReadAsNotSetWithOneWarning) {
    std::string path = PathOf("prefs.db");
    // Creates the file with its prefs table, then closes it at the end of the statement, so the
    // raw connection below has a table to insert into.
    PreferenceStore::Open(path)->SetInt("Level", 1);
    struct Case {
        const char* key;
        const char* stored; // SQL for the type and value columns
        bool isFloat;
        bool limited;
    };
    // Type 1 is an int and type 2 a float. 2147483648 is INT_MAX + 1, while 2147483647 fits an int
    // but exceeds the limit of INT_MAX - 1 set below. 1e308 fits SQLite's double but is far past
    // the largest float, about 3.4e38. The NULL row stands for NaN, which SQLite stores as NULL,
    // and 3e9 is over the limit of 1e9.
    const Case cases[] = {
        {"PastAnInt", "1, 2147483648", false, false}, {"PastTheLimit", "1, 2147483647", false, true},
        {"BelowTheLimit", "1, -1", false, true},      {"PastAFloat", "2, 1e308", true, false},
        {"BelowAFloat", "2, -1e308", true, false},    {"NanUnderALimit", "2, NULL", true, true},
        {"PriceTooHigh", "2, 3e9", true, true},
    };
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    for (const Case& c : cases) {
        std::string sql = std::string("INSERT INTO prefs VALUES('") + c.key + "', " + c.stored + ")";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(raw);
    }
    sqlite3_close(raw);

    auto store = PreferenceStore::Open(path);
    // Whatever opening the store reported is dropped, so the count below belongs to the reads
    // alone.
    warnings.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.isFloat) {
            if (c.limited) store->LimitFloat(c.key, 0.f, 1e9f);
            EXPECT_EQ(store->GetFloat(c.key, 7.5f), 7.5f);
            // The repeated read gives the default again but must not add a second warning for the
            // same key.
            EXPECT_EQ(store->GetFloat(c.key, 7.5f), 7.5f);
        } else {
            if (c.limited) store->LimitInt(c.key, 0, INT_MAX - 1);
            EXPECT_EQ(store->GetInt(c.key, 7), 7);
            EXPECT_EQ(store->GetInt(c.key, 7), 7);
        }
    }
    // Stops the test on a mismatch, because the loop below indexes cases with positions from
    // warnings. It also relies on warnings arriving in the order in which the keys were read.
    ASSERT_EQ(warnings.size(), std::size(cases)) << "one warning per key";
    for (size_t i = 0; i < warnings.size(); ++i)
        EXPECT_NE(warnings[i].find(cases[i].key), std::string::npos) << warnings[i];

    // A limit leaves values inside it alone, and a value set in range reads back.
    store->LimitInt("Level", 0, INT_MAX - 1);
    EXPECT_EQ(store->GetInt("Level", 7), 1);
    // INT_MAX - 1 is the limit itself, so this also shows that the upper bound is inclusive, and
    // that a key whose stored value was rejected is usable again after a set.
    store->SetInt("PastTheLimit", INT_MAX - 1);
    EXPECT_EQ(store->GetInt("PastTheLimit", 7), INT_MAX - 1);
    EXPECT_EQ(warnings.size(), std::size(cases));
}

TEST_F(PreferenceStoreTest, InMemoryStoreReportsItsPath) {
    EXPECT_EQ(PreferenceStore::Open(":memory:")->path(), ":memory:");
}

TEST_F(PreferenceStoreTest, ValuesSurviveReopeningTheFile) {
    std::string path = PathOf("prefs.db");
    {
        auto store = PreferenceStore::Open(path);
        EXPECT_EQ(store->path(), path);
        store->SetInt("Level", 1);
        // The second set must replace the first; the reopened store is expected to read 4.
        store->SetInt("Level", 4);
        store->SetFloat("Currency0", 12.75f);
        store->SetString("LevelList", "{\"levels\":[2,0,1]}");
        store->SetInt("TutorialEnd", 1);
        // Checked while the store is open, because SQLite removes the -wal file when the last
        // connection closes cleanly.
        EXPECT_TRUE(fs::exists(path + "-wal")) << "the store should run in WAL mode";
    }
    auto store = PreferenceStore::Open(path);
    EXPECT_EQ(store->GetInt("Level"), 4);
    EXPECT_EQ(store->GetFloat("Currency0"), 12.75f);
    EXPECT_EQ(store->GetString("LevelList"), "{\"levels\":[2,0,1]}");
    EXPECT_EQ(store->GetInt("TutorialEnd"), 1);
    EXPECT_FALSE(store->HasKey("VibrationState"));

    // Bytes 18 and 19 of the header are 2 for a WAL database.
    std::string header = ReadFile(path).substr(0, 20);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, OpenMakesMissingParentFolders) {
    std::string path = PathOf("a/b/tidewick/prefs.db");
    PreferenceStore::Open(path)->SetInt("Level", 2);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(PreferenceStore::Open(path)->GetInt("Level"), 2);
    EXPECT_TRUE(warnings.empty());
}

// Returns the raw wait status, to be taken apart with WIFSIGNALED and the like, or -1 if waiting
// failed. A wait interrupted by a signal is started again, so the child is not left unreaped.
int WaitForChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

// SIGKILL runs no destructors, so the store in the child is not closed and gets no chance to
// flush. What the parent reads afterwards must have been written by the time each set returned.
TEST_F(PreferenceStoreTest, ASetSurvivesTheProcessKillingItselfRightAfter) {
    std::string path = PathOf("prefs.db");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = PreferenceStore::Open(path);
        // The child leaves through _exit, so it does not return into the test runner or run the
        // exit handlers copied from the parent. Differing codes tell the parent which step failed.
        if (!store) _exit(2);
        store->SetInt("Level", 9);
        store->SetFloat("Currency0", 3.5f);
        store->SetString("LevelList", "{\"levels\":[1,0]}");
        raise(SIGKILL);
        _exit(3);
    }
    int status = WaitForChild(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    auto store = PreferenceStore::Open(path);
    EXPECT_EQ(store->GetInt("Level"), 9);
    EXPECT_EQ(store->GetFloat("Currency0"), 3.5f);
    EXPECT_EQ(store->GetString("LevelList"), "{\"levels\":[1,0]}");
    EXPECT_TRUE(warnings.empty());
}

// The child sets a counter as fast as it can and reports each set after it returns; the parent
// kills it at some moment. The stored value is the last reported one, or the one being set when the
// kill came, never older.
TEST_F(PreferenceStoreTest, SetsSurviveAKillAtAnyMoment) {
    for (int reportsBeforeKill : {1, 37, 400}) {
        // One file per round, so the Counter of an earlier round cannot pass for a value of this
        // one.
        std::string path = PathOf("prefs-" + std::to_string(reportsBeforeKill) + ".db");
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            auto store = PreferenceStore::Open(path);
            if (!store) _exit(2);
            for (int i = 1;; ++i) {
                // The order matters for the checks below: Counter is set first, then Echo, and the
                // report goes out after both have returned.
                store->SetInt("Counter", i);
                store->SetString("Echo", std::to_string(i));
                if (write(pipeEnds[1], &i, sizeof i) != sizeof i) _exit(3);
            }
        }
        // The parent must drop its own copy of the write end. Otherwise the draining loop after
        // the kill would not reach end of file and would block.
        close(pipeEnds[1]);
        int last = 0, value = 0, reports = 0;
        while (reports < reportsBeforeKill && read(pipeEnds[0], &value, sizeof value) == sizeof value) {
            last = value;
            ++reports;
        }
        kill(child, SIGKILL);
        int status = WaitForChild(child);
        // The child may have reported more sets than the parent had read when the kill came. These
        // are still in the pipe, and last has to be the newest of them for the comparison to hold.
        while (read(pipeEnds[0], &value, sizeof value) == sizeof value)
            last = value;
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        // Fewer reports mean that the child stopped by itself before the kill, and the round would
        // prove nothing.
        ASSERT_EQ(reports, reportsBeforeKill);

        auto store = PreferenceStore::Open(path);
        int counter = store->GetInt("Counter");
        // With 37 as the last report, the child may have been killed before storing 38 or after
        // storing it but before reporting, so 37 and 38 both pass. 36 would be a lost set and 39
        // is impossible.
        EXPECT_TRUE(counter == last || counter == last + 1) << "stored " << counter << ", reported " << last;
        std::string echo = store->GetString("Echo");
        // Echo is set after Counter, so a kill between the two leaves Counter 38 with Echo 37.
        // Echo can trail by one but not run ahead.
        EXPECT_TRUE(echo == std::to_string(counter) || echo == std::to_string(counter - 1))
            << "Counter " << counter << ", Echo " << echo;
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, AGarbageFileIsMovedAsideWithItsSidecarsAndAFreshStoreBegins) {
    std::string path = PathOf("prefs.db");
    std::string garbage;
    for (int i = 0; i < 300; ++i)
        garbage += "this is not a database, line " + std::to_string(i) + "\n";
    WriteFile(path, garbage);
    WriteFile(path + "-wal", "old wal bytes");
    WriteFile(path + "-shm", "old shm bytes");

    auto store = PreferenceStore::Open(path);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(path), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("not a database"), std::string::npos) << warnings[0];

    auto aside = AsideFiles("prefs.db");
    ASSERT_EQ(aside.size(), 3u);
    EXPECT_TRUE(ReadFile(dir / aside[0]) == garbage);
    // The sidecars must carry the same new base name as the main file, so that SQLite can still
    // pair the WAL with its database when someone examines the copy.
    EXPECT_EQ(aside[1], aside[0] + "-shm");
    EXPECT_EQ(aside[2], aside[0] + "-wal");
    // The -shm is only an index SQLite rebuilds from the WAL whenever it looks; the WAL is the data.
    EXPECT_EQ(ReadFile(dir / aside[2]), "old wal bytes");
    EXPECT_NE(warnings[0].find(aside[0]), std::string::npos) << "the warning names where it went";

    ExpectFreshWorkingStore(path, std::move(store));
}

TEST_F(PreferenceStoreTest, ACorruptedHeaderIsMovedAside) {
    std::string path = PathOf("prefs.db");
    MakeFullDatabase(path);
    // An SQLite file starts with a 16-byte signature. This text is 24 bytes long, so it also
    // covers the header fields behind the signature, such as the page size.
    Overwrite(path, 0, "Not SQLite at all, sorry");
    std::string damaged = ReadFile(path);

    auto store = PreferenceStore::Open(path);
    ASSERT_EQ(warnings.size(), 1u);
    auto aside = AsideFiles("prefs.db");
    // Just the main file: MakeFullDatabase closed its store, which left no sidecars to move.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadFile(dir / aside[0]) == damaged);
    ExpectFreshWorkingStore(path, std::move(store));
}

TEST_F(PreferenceStoreTest, ATruncatedDatabaseIsMovedAside) {
    // 60 bytes is shorter than the 100-byte database header, 4096 leaves a single page with a
    // valid header, and 20000 ends partway through the fifth page, after 16384. Each size uses its
    // own name, so AsideFiles counts the copy from that round alone.
    for (uintmax_t size : {uintmax_t{60}, uintmax_t{4096}, uintmax_t{20000}}) {
        std::string name = "prefs-" + std::to_string(size) + ".db";
        std::string path = PathOf(name);
        MakeFullDatabase(path);
        ASSERT_GT(fs::file_size(path), 40000u);
        fs::resize_file(path, size);

        warnings.clear();
        auto store = PreferenceStore::Open(path);
        ASSERT_EQ(warnings.size(), 1u) << "cut to " << size;
        EXPECT_EQ(AsideFiles(name).size(), 1u);
        ExpectFreshWorkingStore(path, std::move(store));
    }
}

// The patch starts at 4096 * 5 = 20480, the first byte of the sixth page. The file still opens as
// SQLite, so the damage shows only when the pages themselves are examined.
TEST_F(PreferenceStoreTest, ADatabaseFailingTheIntegrityCheckIsMovedAside) {
    std::string path = PathOf("prefs.db");
    MakeFullDatabase(path);
    // The header stays valid; a page in the middle of the table is overwritten.
    Overwrite(path, 4096 * 5, std::string(64, '\xA5'));

    auto store = PreferenceStore::Open(path);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(AsideFiles("prefs.db").size(), 1u);
    ExpectFreshWorkingStore(path, std::move(store));
}

// Returns void because the ASSERT macros return from the function they are in. A failure here
// therefore ends this helper but not the calling test, though it still marks the test as failed.
void MakeForeignDatabase(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(PreferenceStoreTest, ADatabaseWithTheWrongSchemaIsMovedAside) {
    std::string path = PathOf("prefs.db");
    // The table has the expected name but other columns, which a check for the name alone would
    // accept. The next test covers a database without the table.
    MakeForeignDatabase(path,
                        "CREATE TABLE prefs(name TEXT, amount REAL); INSERT INTO prefs VALUES('Level', 3);");

    auto store = PreferenceStore::Open(path);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("wrong columns"), std::string::npos) << warnings[0];
    EXPECT_EQ(AsideFiles("prefs.db").size(), 1u);
    ExpectFreshWorkingStore(path, std::move(store));
}

TEST_F(PreferenceStoreTest, SomeOtherDatabaseIsMovedAside) {
    std::string path = PathOf("prefs.db");
    MakeForeignDatabase(path, "CREATE TABLE scores(player TEXT, points INTEGER);");

    auto store = PreferenceStore::Open(path);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no prefs table"), std::string::npos) << warnings[0];
    EXPECT_EQ(AsideFiles("prefs.db").size(), 1u);
    ExpectFreshWorkingStore(path, std::move(store));
}

TEST_F(PreferenceStoreTest, AnEmptyFileIsAFreshStoreNotADamagedOne) {
    std::string path = PathOf("prefs.db");
    WriteFile(path, "");
    auto store = PreferenceStore::Open(path);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(AsideFiles("prefs.db").empty());
    store->SetInt("Level", 1);
    store.reset();
    EXPECT_EQ(PreferenceStore::Open(path)->GetInt("Level"), 1);
}

TEST_F(PreferenceStoreTest, DamageTwiceInOneSecondKeepsBothCopies) {
    std::string path = PathOf("prefs.db");
    WriteFile(path, std::string(5000, 'x'));
    // The returned store is destroyed at once, so the fresh file is closed before the next line
    // overwrites it with a second damaged one.
    PreferenceStore::Open(path);
    WriteFile(path, std::string(5000, 'y'));
    PreferenceStore::Open(path);

    EXPECT_EQ(warnings.size(), 2u);
    auto aside = AsideFiles("prefs.db");
    ASSERT_EQ(aside.size(), 2u);
    // The files were filled with x and y, so differing contents prove that the second move did not
    // replace the first copy, even if both happened within the same second.
    EXPECT_TRUE(ReadFile(dir / aside[0]) != ReadFile(dir / aside[1]));
}

// A healthy file that another process keeps locked is not damage: it must be left as it is.
TEST_F(PreferenceStoreTest, ALockedFileIsLeftAloneAndTheStoreRunsInMemory) {
    std::string path = PathOf("prefs.db");
    PreferenceStore::Open(path)->SetInt("Level", 8);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE alone still lets readers in. The exclusive locking mode is what
    // shuts other connections out, and it holds the lock until this connection closes, not just
    // until the COMMIT.
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(other);
    auto store = PreferenceStore::Open(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(store->path(), ":memory:");
    EXPECT_TRUE(AsideFiles("prefs.db").empty());
    store.reset();
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    warnings.clear();
    // With the lock gone, the old value is read from the original file, so the store that ran in
    // memory left it untouched.
    EXPECT_EQ(PreferenceStore::Open(path)->GetInt("Level"), 8);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, AnUnusablePathFallsBackToMemoryWithAWarning) {
    // A regular file in place of the parent folder means the path cannot be created, whatever the
    // user's permissions, so this works for root as well.
    WriteFile(dir / "not-a-folder", "a file where a folder should be");
    auto store = PreferenceStore::Open(PathOf("not-a-folder/prefs.db"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(store->path(), ":memory:");
    store->SetInt("Level", 5);
    EXPECT_EQ(store->GetInt("Level"), 5);
    EXPECT_EQ(ReadFile(dir / "not-a-folder"), "a file where a folder should be");
}

TEST_F(PreferenceStoreTest, AFolderAtThePathIsLeftAlone) {
    // The inner folder makes it visible if the folder were removed or replaced to make room for a
    // store.
    fs::create_directories(dir / "prefs.db" / "inside");
    auto store = PreferenceStore::Open(PathOf("prefs.db"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(fs::is_directory(dir / "prefs.db" / "inside"));
    EXPECT_TRUE(AsideFiles("prefs.db").empty());
    store->SetString("k", "v");
    EXPECT_EQ(store->GetString("k"), "v");
}

// A WAL as a killed process leaves it: every commit in it, nothing checkpointed.
void MakeKilledWal(const std::string& source, const std::string& copy) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(
            raw,
            "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Each statement runs outside a transaction and so commits by itself, which gives the WAL 20
    // commits. The level read later tells how many of them survived.
    for (int level = 1; level <= 20; ++level) {
        std::string sql = "INSERT OR REPLACE INTO prefs VALUES('Level', 1, " + std::to_string(level) + ")";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Copied while the source connection is open, because closing it would checkpoint the WAL into
    // the database and delete it. The -shm is left out, since SQLite rebuilds it from the WAL.
    fs::copy_file(source, copy);
    fs::copy_file(source + "-wal", copy + "-wal");
    sqlite3_close(raw);
}

TEST_F(PreferenceStoreTest, DamageInsideTheWalIsReportedAndTheRestIsKept) {
    struct Case {
        const char* name;
        std::streamoff damageAt; // < 0: no damage
    };
    // A WAL is a 32-byte header followed by frames, each a 24-byte frame header and one page, here
    // 4096 bytes. The fourth frame thus starts at 32 + 3 * 4120 = 12392. FramePage hits byte 100
    // of its page at 12516, FrameSalt its salts at 12400, and HeaderChecksum the last 8 bytes of
    // the WAL header.
    constexpr std::streamoff kFrame = 24 + 4096;
    const Case cases[] = {
        {"Sound", -1},
        {"FramePage", 32 + 3 * kFrame + 24 + 100},
        {"FrameSalt", 32 + 3 * kFrame + 8},
        {"HeaderChecksum", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = PathOf(std::string(c.name) + ".db");
        MakeKilledWal(PathOf(std::string(c.name) + "-source.db"), path);
        if (c.damageAt >= 0) Overwrite(path + "-wal", c.damageAt, std::string(8, '\x5A'));
        warnings.clear();
        auto store = PreferenceStore::Open(path);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->path(), path);
        // The table itself is in the WAL too, so damage near its start can leave no Level at all;
        // the default -1 then still satisfies the check for less than 20.
        const int level = store->GetInt("Level", -1);
        if (c.damageAt < 0) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            EXPECT_EQ(level, 20);
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("is damaged"), std::string::npos) << warnings[0];
        // SQLite's recovery stops at the first frame that does not verify, so commits after the
        // fourth frame are dropped even though their own bytes are intact.
        EXPECT_LT(level, 20) << "what follows the damage is what was lost";
        EXPECT_EQ(AsideFiles(std::string(c.name) + ".db").size(), 2u) << "the file and its WAL as they were";
        // 21 was not among the levels written before, so reading it back after reopening shows
        // that the recovered store saves again.
        store->SetInt("Level", 21);
        store.reset();
        warnings.clear();
        EXPECT_EQ(PreferenceStore::Open(path)->GetInt("Level"), 21);
        EXPECT_TRUE(warnings.empty());
    }
}

// What a store opened by an unprivileged process saw, line by line: the file system's permissions
// bind only such a process (root reads and writes through them).
std::string OpenAsUnprivileged(const std::string& path) {
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // The group goes first: after setuid the process no longer has the right to change it. A
        // process that is not root already is left as it is.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        std::string report;
        // The sink is replaced in the child's copy of memory, so the parent's stays in place. It
        // writes to report, which is declared before the store and so outlives it.
        PreferenceStore::WarningSink() = [&](const std::string& text) { report += "warning " + text + "\n"; };
        auto store = PreferenceStore::Open(path);
        report += "level " + std::to_string(store->GetInt("Level", -1)) + "\n";
        report += "path " + store->path() + "\n";
        store->SetInt("Level", 13);
        report += "after set " + std::to_string(store->GetInt("Level", -1)) + "\n";
        // Closed before the report is sent, so that a warning given while closing is included.
        store.reset();
        if (write(out[1], report.data(), report.size()) < 0) _exit(3);
        _exit(0);
    }
    close(out[1]);
    std::string report;
    char buffer[512];
    // Reads to end of file before waiting for the child. The other way round, a report larger than
    // the pipe's buffer would leave both processes waiting for each other.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "no unprivileged user";
    return report;
}

TEST_F(PreferenceStoreTest, AReadOnlyStoreKeepsItsProgressAndIsNeverMovedAside) {
    struct Case {
        const char* name;
        // The permissions of the enclosing folder; the file is made read-only in each case. They
        // matter separately, since renaming a file or creating sidecars needs write access to the
        // folder, not to the file.
        fs::perms folder;
        bool damaged;
    };
    const Case cases[] = {
        {"ReadOnlyFile", fs::perms::all, false},
        {"ReadOnlyFolder",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
             fs::perms::others_exec,
         false},
        {"DamagedReadOnlyFile", fs::perms::all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = dir / c.name;
        fs::create_directories(folder);
        std::string path = (folder / "prefs.db").string();
        MakeFullDatabase(path);
        // Has to come before the permissions are changed, and before the snapshot that the file is
        // compared with.
        if (c.damaged) Overwrite(path, 4096 * 5, std::string(64, '\xA5'));
        const std::string before = ReadFile(path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(folder, c.folder);
        std::string report = OpenAsUnprivileged(path);
        // Gives the owner full access again before the folder is listed, and before a skip could
        // leave it restricted.
        fs::permissions(folder, fs::perms::owner_all);
        if (report == "no unprivileged user") GTEST_SKIP() << report;

        // The main files moved aside; empty sidecars the attempt made travel with them.
        std::vector<std::string> aside;
        for (auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            // The last letter filters out the sidecars: -wal ends in l and -shm in m.
            if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.back() != 'l' && name.back() != 'm')
                aside.push_back(name);
        }
        EXPECT_NE(report.find("after set 13"), std::string::npos) << report;
        // The damaged file can be moved aside although it is read-only, because its folder is
        // writable. The store then starts empty, hence level -1, while the two healthy cases must
        // still read 12.
        if (c.damaged) {
            EXPECT_EQ(aside.size(), 1u) << report;
            EXPECT_NE(report.find("level -1"), std::string::npos) << report;
            continue;
        }
        EXPECT_TRUE(aside.empty()) << report;
        EXPECT_TRUE(ReadFile(path) == before) << "a file that can only be read is never changed";
        EXPECT_FALSE(fs::exists(path + "-shm")) << "no index file its owner could not write is left";
        EXPECT_NE(report.find("level 12"), std::string::npos) << report;
        EXPECT_NE(report.find("will not be saved"), std::string::npos) << report;
        size_t first = report.find("warning ");
        EXPECT_EQ(report.find("warning ", first + 1), std::string::npos) << "said once:\n" << report;
    }
}

TEST_F(PreferenceStoreTest, KeysWithQuotesAndSqlAreJustKeys) {
    std::string path = PathOf("prefs.db");
    const std::vector<std::string> keys = {
        "'",
        "\"",
        "it's",
        "say \"hi\"",
        "'; DROP TABLE prefs; --",
        "Robert'); DELETE FROM prefs WHERE ('1'='1",
        "\" OR 1=1 --",
        "%",
        "_",
        "*",
        "?1",
        ":key",
        "",
        "key with spaces\tand\ttabs\n",
        std::string("nul\0key", 7),
        "魚",
    };
    {
        auto store = PreferenceStore::Open(path);
        // Each key gets its own number, 100 for the first and 101 for the next, so a key that
        // matched or overwrote another would show up as a wrong value.
        for (size_t i = 0; i < keys.size(); ++i)
            store->SetInt(keys[i], static_cast<int>(i) + 100);
        // Some of the keys contain SQL that would drop or empty the table if it were run; this row
        // has to survive them.
        store->SetInt("Level", 1);
    }
    auto store = PreferenceStore::Open(path);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(store->HasKey(keys[i])) << i;
        EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i) + 100) << i;
    }
    EXPECT_EQ(store->GetInt("Level"), 1);
    EXPECT_FALSE(store->HasKey("nul")) << "a key is compared whole, embedded NUL included";
    EXPECT_FALSE(store->HasKey("L%")) << "no pattern matching";
    EXPECT_FALSE(store->HasKey("level")) << "keys are case-sensitive";
    EXPECT_TRUE(warnings.empty());
}

// Each block restores both variables at its end, so the cases do not depend on each other. HOME is
// set in each of them to keep the real environment out of the result.
TEST_F(PreferenceStoreTest, DefaultPathFollowsXdgDataHomeThenHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(PreferenceStore::DefaultPath(), "/data/xdg/tidewick/prefs.db");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(PreferenceStore::DefaultPath(), "/home/player/.local/share/tidewick/prefs.db");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(PreferenceStore::DefaultPath(), "/home/player/.local/share/tidewick/prefs.db");
    }
    {
        // The XDG base-directory rules say a relative path is to be ignored.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(PreferenceStore::DefaultPath(), "/home/player/.local/share/tidewick/prefs.db");
    }
}

// Runs without the fixture and so expects the sink in its default state, whatever tests ran
// earlier. A test that replaces the sink in this process has to put it back.
TEST(PreferenceStoreSink, DefaultsToStandardError) {
    ASSERT_TRUE(static_cast<bool>(PreferenceStore::WarningSink()));
    testing::internal::CaptureStderr();
    PreferenceStore::WarningSink()("something odd");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("something odd"), std::string::npos);
}

} // namespace

// The store on a small file system that fills up: a value the file cannot take is still what the
// key reads for the rest of the run (a won level stays won instead of loading again and again), one
// warning says so, and once there is room again the next write brings every kept value to the file.
TEST_F(PreferenceStoreTest, OnAFullDiskValuesReadBackFromMemoryWithOneWarningAndAreWrittenOnceThereIsRoom) {
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    const std::string options = "size=128k,mode=0700";
    // Skips instead of failing without the right to mount. At 128 KB, the file system fills after
    // a few dozen blocks.
    if (::geteuid() != 0 || ::mount("tidewick-test", disk.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // Unmounts on each way out, including a failed ASSERT. It is declared before the stores and so
    // runs after they are closed; MNT_DETACH takes the mount away even if something in it is still
    // in use.
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string path = (disk / "prefs.db").string();
    {
        auto store = PreferenceStore::Open(path);
        // Done while there is room, so the file and its table exist and the failures below come
        // from the sets, not from opening.
        store->SetInt("Level", 1);
        // Fill what is left of the disk.
        {
            std::ofstream filler(disk / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            // Flushing each block makes a full disk show up here as a failed stream, which ends
            // the loop. Without it the data could sit in the stream's buffer while the loop went
            // on.
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        // Each string needs about five pages, far more than the filled disk can give, and the
        // level appended to it tells the rounds apart.
        const std::string list(20000, '1');
        for (int level = 2; level <= 30; ++level) {
            store->SetInt("Level", level);
            store->SetString("LevelList", list + std::to_string(level));
            store->SetFloat("Currency0", static_cast<float>(level) / 4);
        }
        EXPECT_EQ(store->GetInt("Level"), 30) << "the last value set, not the last one the file took";
        EXPECT_EQ(store->GetString("LevelList"), list + "30");
        // The last round sets 30 / 4 = 7.5, which a float holds exactly.
        EXPECT_EQ(store->GetFloat("Currency0"), 7.5f);
        EXPECT_TRUE(store->HasKey("LevelList"));
        ASSERT_EQ(warnings.size(), 1u) << "one warning for the whole time the disk is full";
        EXPECT_NE(warnings[0].find("progress is not being saved"), std::string::npos) << warnings[0];

        fs::remove(disk / "filler");
        // The new key is the write that triggers saving the kept values; freeing the space does
        // nothing by itself. The reopened store below must have this key and the earlier ones.
        store->SetInt("TutorialEnd", 1);
        EXPECT_EQ(store->GetInt("Level"), 30);
    }
    // Counted after the store has closed, so a warning about values dropped at closing would show
    // up here as a second one.
    EXPECT_EQ(warnings.size(), 1u) << "nothing was lost";
    {
        auto reopened = PreferenceStore::Open(path);
        EXPECT_EQ(reopened->GetInt("Level"), 30) << "the kept values reached the file once it had room";
        EXPECT_EQ(reopened->GetString("LevelList"), std::string(20000, '1') + "30");
        EXPECT_EQ(reopened->GetInt("TutorialEnd"), 1);
    }
}
