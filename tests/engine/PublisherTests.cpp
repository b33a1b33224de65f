/*
 * Runs PublisherSdk against a real log file and checks what lands on disk, one JSON object per
 * line. The SDK's log path and the engine Log outlive a single test, so the fixture points the SDK
 * at a fresh temporary folder and clears the Log before each one. A test then makes reports and
 * reads the file back, either as raw text to check exact form or as parsed JSON to check values.
 * The remaining tests cover allocations, an unwritable path and the choice of default path from
 * the environment.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/publisher/PublisherSdk.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps concurrent runs apart and the test name keeps tests apart. Process
        // ids get reused, so whatever an older run left under the same name is removed first.
        dir = fs::temp_directory_path() /
              ("tidewick-publisher-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A folder that does not exist yet: the log must make it.
        logPath = (dir / "data" / "tidewick" / "analytics.jsonl").string();
        PublisherSdk::SetLogPath(logPath);
        // Lets a test count messages from zero, as the unwritable log test does when it expects
        // exactly one.
        Log::Clear();
    }
    // The SDK is pointed elsewhere before the folder is deleted, since its path would otherwise
    // still lead into it.
    void TearDown() override {
        PublisherSdk::SetLogPath("");
        fs::remove_all(dir);
    }
    // Reads the file afresh on each call, so it sees only what has already reached the disk. A
    // missing file gives an empty vector, not an error, so a test that cares must check existence
    // itself.
    std::vector<std::string> RawLines() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Entry i matches entry i of RawLines. A malformed line makes json::parse throw, which fails
    // the test.
    std::vector<json> Lines() const {
        std::vector<json> out;
        for (auto& line : RawLines())
            out.push_back(json::parse(line));
        return out;
    }
    fs::path dir;
    std::string logPath;
};

// Restores an environment variable when the test ends, however it ends.
class EnvGuard {
public:
    // Keeps the name pointer without copying, so pass a literal. The value is copied, because a
    // later setenv may invalidate what getenv returned.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Null removes the variable, while "" leaves it set but empty; the default path test needs
    // both.
    void Set(const char* value) const {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was unset at construction, which differs from holding an empty
    // string.
    std::optional<std::string> old_;
};

} // namespace

TEST_F(PublisherTest, ReportsAreAppendedOneCompactObjectPerLine) {
    fs::create_directories(fs::path(logPath).parent_path());
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // SDK writes.
    std::ofstream(logPath) << "{\"event\":\"fromAnEarlierRun\"}\n";

    PublisherSdk::GameStarted(3);
    PublisherSdk::GameFinished(true, 1200);
    // Each line is on disk as soon as the call returns, before any further report.
    EXPECT_EQ(RawLines().size(), 3u);
    PublisherSdk::GameFinished(false, 0);

    auto raw = RawLines();
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[0], "{\"event\":\"fromAnEarlierRun\"}") << "earlier lines are kept";
    auto lines = Lines();
    EXPECT_EQ(lines[1]["event"], "gameStarted");
    EXPECT_EQ(lines[1]["args"], json({{"level", 3}}));
    EXPECT_EQ(lines[2]["event"], "gameFinished");
    EXPECT_EQ(lines[2]["args"], json({{"completed", true}, {"score", 1200}}));
    EXPECT_EQ(lines[3]["args"], json({{"completed", false}, {"score", 0}}));

    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(raw[i].find(' '), std::string::npos) << "compact: " << raw[i];
        EXPECT_TRUE(std::regex_match(lines[i]["timestamp"].get<std::string>(), iso)) << raw[i];
        EXPECT_EQ(lines[i]["session"], PublisherSdk::SessionId());
    }
    EXPECT_FALSE(PublisherSdk::SessionId().empty());
}

// The game's own events are written without building a JSON object; each line must still be the
// one the general Report dumps for the same arguments, key order and number forms included.
TEST_F(PublisherTest, GameEventsWriteTheLinesTheirJsonFormsWould) {
    const float inf = std::numeric_limits<float>::infinity();
    // One dedicated call, with the event name and arguments that should make Report write the same
    // line.
    struct Case {
        std::function<void()> fixed;
        std::string event;
        json args;
    };
    const std::vector<Case> cases = {
        {[] { PublisherSdk::GameStarted(3); }, "gameStarted", {{"level", 3}}},
        {[] { PublisherSdk::GameStarted(std::numeric_limits<int>::min()); },
         "gameStarted",
         {{"level", std::numeric_limits<int>::min()}}},
        {[] { PublisherSdk::GameFinished(true, 1200); },
         "gameFinished",
         {{"completed", true}, {"score", 1200}}},
        {[] { PublisherSdk::GameFinished(false, -5); },
         "gameFinished",
         {{"completed", false}, {"score", -5}}},
    };
    std::vector<Case> all = cases;
    // Ten delays times two flags add 20 cases to the four above. JSON has no infinity or NaN, so
    // the library dumps those as null. It also stores floats as doubles, so 0.1f dumps as
    // 0.10000000149011612 and a writer printing 0.1 would fail.
    for (float delay : {-1.f, 0.f, 0.5f, 0.1f, 30.f, 1e20f, 3e-9f, inf, -inf, std::nanf("")})
        for (bool force : {false, true})
            all.push_back({[=] { PublisherSdk::ShowInterstitial({}, delay, force); },
                           "interstitial",
                           {{"delay", delay}, {"force", force}, {"shown", false}}});

    // The two calls can fall in different milliseconds, so timestamps are blanked before
    // comparing. Everything else, session included, must match exactly.
    const std::regex stamp(R"("timestamp":"[^"]*")");
    for (const Case& c : all) {
        c.fixed();
        PublisherSdk::Report(c.event, c.args);
        auto raw = RawLines();
        ASSERT_GE(raw.size(), 2u);
        // The file grows by two lines per case: the dedicated call's line is second to last and
        // Report's is last.
        const std::string fixed = std::regex_replace(raw[raw.size() - 2], stamp, "\"timestamp\":\"\"");
        const std::string general = std::regex_replace(raw.back(), stamp, "\"timestamp\":\"\"");
        EXPECT_EQ(fixed, general);
    }
}

// A game reports from its frame loop, which must not allocate once it is running.
TEST_F(PublisherTest, GameEventsAllocateNothingOnceTheLogIsOpen) {
    // This call opens the log before counting starts.
    PublisherSdk::GameStarted(1);
    AllocationCount count;
    PublisherSdk::GameStarted(2);
    PublisherSdk::GameFinished(true, 40);
    PublisherSdk::ShowInterstitial({}, -1.f, false);
    // Read the count before RawLines, which allocates strings of its own.
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(RawLines().size(), 4u);
}

// The SDK starts with the game, so even the first report of a round finds its log open; starting
// it writes no line.
TEST_F(PublisherTest, OnceInitialisedEvenTheFirstReportAllocatesNothing) {
    PublisherSdk::Initialize();
    // Needed beside the next check, since RawLines is also empty when there is no file.
    EXPECT_TRUE(fs::exists(logPath));
    EXPECT_TRUE(RawLines().empty());
    {
        AllocationCount count;
        PublisherSdk::GameStarted(1);
        EXPECT_EQ(count.allocations(), 0);
    }
    EXPECT_EQ(RawLines().size(), 1u);
}

TEST_F(PublisherTest, OddStringsAreEscapedAndReadBackIntact) {
    // A \x escape takes in every hex digit after it, so keep a space or other non-hex character
    // behind each one.
    const std::vector<std::string> odd = {
        "quote \" and backslash \\",
        "new\nline and \r return",
        "tab\tand bell\x07 and \x01",
        "{\"looks\":\"like json\"}",
        "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xa3",
        "",
    };
    for (auto& s : odd)
        PublisherSdk::Report(s, {{"text", s}});
    // A byte that is not UTF-8 must not cost the whole line.
    PublisherSdk::Report("broken", {{"text", std::string("bad \xff byte")}});

    auto lines = Lines();
    ASSERT_EQ(lines.size(), odd.size() + 1) << "a newline inside a string must not split its line";
    for (size_t i = 0; i < odd.size(); ++i) {
        EXPECT_EQ(lines[i]["event"], odd[i]);
        EXPECT_EQ(lines[i]["args"]["text"], odd[i]);
    }
    // The bad byte comes back as U+FFFD, the replacement character, encoded as EF BF BD.
    EXPECT_EQ(lines.back()["args"]["text"], "bad \xef\xbf\xbd byte");
}

TEST_F(PublisherTest, InterstitialShowsNothingCallsNothingAndSaysSo) {
    auto rt = MakeTestRuntime();
    int called = 0;
    for (bool force : {false, true}) {
        EXPECT_FALSE(PublisherSdk::ShowInterstitial([&] { ++called; }, 0.5f, force));
        EXPECT_FALSE(PublisherSdk::ShowInterstitial({}, 0.f, force)) << "an empty callback is allowed";
    }
    // Nothing is left waiting to call back later either.
    rt->RunFor(2.f);
    EXPECT_EQ(called, 0);

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    for (auto& line : lines) {
        EXPECT_EQ(line["event"], "interstitial");
        EXPECT_EQ(line["args"]["shown"], false);
    }
    EXPECT_EQ(lines[0]["args"]["force"], false);
    EXPECT_EQ(lines[2]["args"]["force"], true);
    EXPECT_FLOAT_EQ(lines[0]["args"]["delay"].get<float>(), 0.5f);
}

TEST_F(PublisherTest, UnwritableLogWarnsOnceAndTheGameGoesOn) {
    // A regular file where a folder should be: no permission bits to get past, even for root.
    std::ofstream(dir / "blocker") << "x";
    std::string bad = (dir / "blocker" / "analytics.jsonl").string();
    PublisherSdk::SetLogPath(bad);
    EXPECT_NO_THROW({
        PublisherSdk::GameStarted(1);
        PublisherSdk::GameFinished(true, 10);
        EXPECT_FALSE(PublisherSdk::ShowInterstitial({}, 0.f, false));
    });
    // Three reports failed above, yet only one message mentions the log.
    EXPECT_EQ(Log::Count("analytics"), 1);
    EXPECT_TRUE(Log::Contains(bad));
    bool warned = false;
    for (auto& line : Log::Lines())
        if (line.text.find(bad) != std::string::npos) warned = line.level == LogLevel::Warning;
    EXPECT_TRUE(warned);

    PublisherSdk::SetLogPath(logPath);
    PublisherSdk::GameStarted(2);
    // Exactly one line also shows that reports made under the bad path are dropped, not replayed.
    ASSERT_EQ(Lines().size(), 1u) << "a good path works again at once";
    EXPECT_EQ(Lines()[0]["args"]["level"], 2);
}

TEST_F(PublisherTest, DefaultPathFollowsTheUserDataFolder) {
    // Both guards must exist before the first Set, so that they save the real values.
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/tidewick/analytics.jsonl"},
        {nullptr, "/home/me", "/home/me/.local/share/tidewick/analytics.jsonl"},
        {"", "/home/me", "/home/me/.local/share/tidewick/analytics.jsonl"},
        // XDG says to ignore a relative XDG_DATA_HOME.
        {"relative/data", "/home/me", "/home/me/.local/share/tidewick/analytics.jsonl"},
    };
    PublisherSdk::SetLogPath("");
    // The environment changes between passes while the SDK is left alone, so both calls must look
    // it up again each time, not cache the first answer.
    for (const Case& c : cases) {
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(PublisherSdk::DefaultLogPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(PublisherSdk::LogPath(), c.expected);
    }
    // An explicit path wins even though the variables still hold the last case's values.
    PublisherSdk::SetLogPath(logPath);
    EXPECT_EQ(PublisherSdk::LogPath(), logPath);
}
