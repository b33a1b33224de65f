/*
 * Drives the game's SDK bridge and ad timer inside a test runtime and checks what they write to a
 * JSON-lines log. The fixture points the publisher SDK at a log of the test's own, then loads the
 * manager scene, which brings up the bridge. Tests raise level events through EventRunner or let
 * simulated time pass, then read the log back with Reports. Event bus listener counts show whether
 * the bridge is registered once, twice or not at all.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "engine/publisher/PublisherSdk.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/services/AdsController.h"
#include "game/services/SDKManager.h"
#include "tests/engine/TestRuntime.h"

using nlohmann::json;
using Orvo::Managers::MainManager;
using Orvo::Managers::SDKManager;
using Orvo::Managers::Events::EventRunner;
namespace fs = std::filesystem;

namespace {

// Reads what the game reported to the publisher's SDK stand-in.
class SdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id plus test name keeps test processes running side by side out of each other's
        // logs.
        log = fs::temp_directory_path() /
              ("tidewick-sdk-" + std::to_string(getpid()) + "-" + info->name() + ".jsonl");
        fs::remove(log);
        Engine::RuntimeOptions o;
        o.defaultSystems = true;
        rt = MakeTestRuntime(o);
        previousLog = Engine::PublisherSdk::LogPath();
        // Must precede the scene load, so that whatever the bridge reports while starting lands in
        // this log.
        Engine::PublisherSdk::SetLogPath(log.string());
        rt->Scenes().LoadNow("ManagerScene", Engine::LoadSceneMode::Single);
    }
    void TearDown() override {
        // The runtime goes first: anything reported during its shutdown still reaches the test's
        // log, not the restored path.
        rt.reset();
        Engine::PublisherSdk::SetLogPath(previousLog);
        fs::remove(log);
    }

    // Rereads the whole file on each call and returns the "args" of matching lines in file order.
    // A log not yet written gives an empty vector; a malformed line makes json::parse throw.
    std::vector<json> Reports(const std::string& event) const {
        std::vector<json> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            json j = json::parse(line);
            if (j["event"] == event) out.push_back(j["args"]);
        }
        return out;
    }
    // The bridge the main manager initialised while the manager scene loaded.
    static SDKManager* Sdk() { return MainManager::Instance()->SdkManager(); }

    fs::path log;
    std::string previousLog;
    std::unique_ptr<Engine::Runtime> rt;
};

TEST_F(SdkTest, ALevelStartReportsTheLevelsCompletedSoFar) {
    ASSERT_NE(Sdk(), nullptr);
    EventRunner::LevelStart();
    // Changed between two starts in the same run, so a level cached at initialisation would report
    // 0 twice.
    Engine::Preferences::SetInt("Level", 3);
    EventRunner::LevelStart();
    auto started = Reports("gameStarted");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0]["level"], 0);
    EXPECT_EQ(started[1]["level"], 3);
}

TEST_F(SdkTest, SuccessAndFailReportAFinishedGameWithNoScore) {
    ASSERT_NE(Sdk(), nullptr);
    EventRunner::LevelSuccess();
    EventRunner::LevelFail();
    auto finished = Reports("gameFinished");
    ASSERT_EQ(finished.size(), 2u);
    // The extra parentheses keep the macro from splitting the braces at their commas. Whole
    // objects are compared, so an additional key would fail too.
    EXPECT_EQ(finished[0], (json{{"completed", true}, {"score", 0}}));
    EXPECT_EQ(finished[1], (json{{"completed", false}, {"score", 0}}));
}

TEST_F(SdkTest, ASecondInitialiseRegistersNothingMore) {
    auto* bus = MainManager::Instance()->EventManager();
    size_t before = bus->ListenerCount(EventTypes::LevelStart);
    Sdk()->Initialize();
    EXPECT_EQ(bus->ListenerCount(EventTypes::LevelStart), before);
    EventRunner::LevelStart();
    EventRunner::LevelSuccess();
    EXPECT_EQ(Reports("gameStarted").size(), 1u);
    EXPECT_EQ(Reports("gameFinished").size(), 1u);
}

TEST_F(SdkTest, ABridgeThatIsDestroyedIsNoLongerCalled) {
    auto* bus = MainManager::Instance()->EventManager();
    const EventTypes heard[] = {EventTypes::LevelStart, EventTypes::LevelSuccess, EventTypes::LevelFail};
    // Counted while the bridge still exists; both later comparisons rest on these numbers.
    std::vector<size_t> withBridge;
    for (EventTypes t : heard)
        withBridge.push_back(bus->ListenerCount(t));
    Engine::Objects::DestroyImmediate(&Sdk()->gameObject());
    for (size_t i = 0; i < std::size(heard); ++i)
        EXPECT_EQ(bus->ListenerCount(heard[i]), withBridge[i] - 1) << "event " << static_cast<int>(heard[i]);
    EventRunner::LevelStart();
    EventRunner::LevelSuccess();
    EventRunner::LevelFail();
    EXPECT_TRUE(Reports("gameStarted").empty());
    EXPECT_TRUE(Reports("gameFinished").empty());

    // A bridge of its own, made after the scene's is gone, takes one listener per event again.
    auto* own = Engine::GameObject::Create("SDK")->AddComponent<SDKManager>();
    own->Initialize();
    for (size_t i = 0; i < std::size(heard); ++i)
        EXPECT_EQ(bus->ListenerCount(heard[i]), withBridge[i]);
    EventRunner::LevelStart();
    EXPECT_EQ(Reports("gameStarted").size(), 1u);
}

TEST_F(SdkTest, AnEnabledAdControllerAsksForAnInterstitialEveryThirtySeconds) {
    Engine::GameObject::Create("Ads")->AddComponent<AdsController>();
    // Each request must come right after its "Ad Call" line.
    std::vector<size_t> reportsAtCall;
    Engine::Log::SetSink([&](const Engine::Log::Line& line) {
        if (line.text == "Ad Call") reportsAtCall.push_back(Reports("interstitial").size());
    });
    rt->RunFor(95.f);
    // The sink captures locals by reference, so it is removed before the ASSERT below can leave
    // the test early.
    Engine::Log::SetSink({});

    auto asked = Reports("interstitial");
    // Requests fall at 30, 60 and 90 seconds; one at time 0 would make four.
    ASSERT_EQ(asked.size(), 3u);
    // Before the calls the log held 0, 1 and 2 requests, so each is written after its own line and
    // before the next.
    EXPECT_EQ(reportsAtCall, (std::vector<size_t>{0, 1, 2}));
    for (auto& a : asked) {
        EXPECT_EQ(a["delay"], -1);
        EXPECT_EQ(a["force"], false);
    }
}

TEST_F(SdkTest, DisablingTheAdControllerEndsItsTimerForGood) {
    auto* ads = Engine::GameObject::Create("Ads")->AddComponent<AdsController>();
    rt->RunFor(45.f);
    ads->SetEnabled(false);
    ads->SetEnabled(true);
    // Time now reaches 95 seconds. A surviving timer would ask again at 60 and 90, one restarted
    // by the enable at 75.
    rt->RunFor(50.f);
    EXPECT_EQ(Reports("interstitial").size(), 1u);
    EXPECT_EQ(Engine::Log::Count("Ad Call"), 1);
}

} // namespace
