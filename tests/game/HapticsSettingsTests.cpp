/*
 * Checks that the vibration setting decides whether haptic pulses play, and that it is stored,
 * announced and shown. The fixture boots a runtime, loads the manager scene and only then swaps in
 * a recording backend, so a pulse asked of the controller can be read back from the backend's
 * records. A switch goes through the settings manager to the preference key and to an event that
 * the HUD icon and the local listener both follow. Boot renews runtime, settings, listener and
 * backend together, so tests with several cases call it once for each.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/AssetDatabase.h"
#include "engine/haptics/Haptics.h"
#include "engine/haptics/RecordingHapticsBackend.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "game/core/AssetManager.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/presentation/HapticController.h"
#include "game/presentation/SettingsManager.h"
#include "game/ui/GamePanel.h"
#include "game/ui/MenuManager.h"
#include "tests/engine/TestRuntime.h"

using Engine::HapticTypes;
using Engine::Preferences;
using Engine::RecordingHapticsBackend;
using Orvo::Managers::MainManager;
using Orvo::Managers::SettingsManager;
using Orvo::Managers::Events::BoolArgs;
using Orvo::Managers::Events::EventArgs;
using Orvo::Managers::Events::EventListener;
using Orvo::Utility::HapticController;
namespace fs = std::filesystem;

namespace {

// Stands where the game panel's toggle listens.
struct Toggle {
    // One entry per announcement in the order heard; empty means nothing was announced since the
    // last Boot.
    std::vector<bool> shown;
    void OnVibrationChange(EventArgs* args) { shown.push_back(dynamic_cast<BoolArgs*>(args)->value); }
};

class HapticsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Boot(":memory:"); }

    // Starts the manager scene over the given store, with the vibration state `stored` written to
    // it first; the main manager initialises the settings as the scene loads.
    void Boot(const std::string& prefs, std::optional<int> stored = std::nullopt) {
        // The old runtime goes before the new one is made, so the two never overlap. The settings
        // pointer is cleared first so that it does not outlast the runtime whose scene it came
        // from.
        settings = nullptr;
        rt.reset();
        Engine::RuntimeOptions o;
        o.prefsPath = prefs;
        o.defaultSystems = true;
        rt = MakeTestRuntime(o);
        // The runtime is made with the store path, so the write has to follow it, and the settings
        // read the key while the scene loads, so it has to come before the load.
        if (stored) Preferences::SetInt("VibrationState", *stored);
        rt->Scenes().LoadNow("ManagerScene", Engine::LoadSceneMode::Single);
        settings = MainManager::Instance()->SettingsManager();
        // A fatal check can only stand in a function that returns void. When it fails under SetUp,
        // the test body does not run.
        ASSERT_NE(settings, nullptr);
        toggle = Toggle{};
        // Registered after the load, so this listener misses the start-up announcement and hears
        // later changes only.
        MainManager::Instance()->EventManager()->Register(
            EventTypes::VibrationChange, EventListener::Of<&Toggle::OnVibrationChange>(&toggle), false);
        // The backend is owned by the haptics system from here on; the pointer below is borrowed
        // and holds until the next Boot replaces it.
        Engine::Haptics::SetBackend(std::make_unique<RecordingHapticsBackend>());
        haptics = dynamic_cast<RecordingHapticsBackend*>(&Engine::Haptics::Backend());
    }
    // The sprite the HUD's vibration button shows: the game panel hears the start-up announcement.
    static Engine::Sprite* Shown() {
        auto* image = MainManager::Instance()->MenuManager()->GamePanel()->VibImage();
        // EXPECT, because ASSERT cannot be used where a value is returned; the next line then
        // keeps a missing image from being dereferenced.
        EXPECT_NE(image, nullptr);
        return image ? image->sprite.Get() : nullptr;
    }
    static Engine::Sprite* Sprite(bool on) {
        return MainManager::Instance()->AssetManager()->GetSprite(on ? "VibOn" : "VibOff");
    }

    std::unique_ptr<Engine::Runtime> rt;
    SettingsManager* settings = nullptr;
    RecordingHapticsBackend* haptics = nullptr;
    Toggle toggle;
};

// The state is not a plain non-zero test: 2 and -1 both read as off.
TEST_F(HapticsSettingsTest, TheStoredStateIsReadAsOnOnlyForOneOrNothingAndAnnouncedAtStart) {
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    const Case cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        Boot(":memory:", c.stored);
        EXPECT_EQ(settings->VibOn(), c.on);
        EXPECT_EQ(Shown(), Sprite(c.on)) << "the start-up announced the state to the HUD";
        EXPECT_TRUE(toggle.shown.empty()) << "nothing more is announced after start-up";
    }
}

TEST_F(HapticsSettingsTest, ASwitchIsStoredAnnouncedAndStillThereAfterARelaunch) {
    // The process id keeps runs at the same time apart. Any file left under that name is removed,
    // as a stored 0 would break the first check that vibration starts on.
    fs::path prefs = fs::temp_directory_path() / ("tidewick-vibration-" + std::to_string(getpid()) + ".db");
    fs::remove(prefs);
    // A file replaces the in-memory store that SetUp used, since the value must outlive the first
    // runtime.
    Boot(prefs.string());
    ASSERT_TRUE(settings->VibOn());
    settings->ChangeVib(!settings->VibOn());
    EXPECT_FALSE(settings->VibOn());
    EXPECT_EQ(Preferences::GetInt("VibrationState"), 0);
    // Exactly one entry, so a switch that is announced twice fails too.
    EXPECT_EQ(toggle.shown, (std::vector<bool>{false}));
    EXPECT_EQ(Shown(), Sprite(false));

    Boot(prefs.string());
    EXPECT_FALSE(settings->VibOn());
    EXPECT_EQ(Shown(), Sprite(false));
    EXPECT_TRUE(toggle.shown.empty());
    settings->ChangeVib(true);
    EXPECT_EQ(Preferences::GetInt("VibrationState"), 1);
    fs::remove(prefs);
}

// No frame runs between the two requests. If the silent one closed the gate, the Success pulse
// would be dropped.
TEST_F(HapticsSettingsTest, WithVibrationOffNothingPlaysAndTheGateStaysOpen) {
    settings->ChangeVib(false);
    auto* controller = HapticController::Instance();
    controller->Vibrate(HapticTypes::MediumImpact);
    EXPECT_TRUE(haptics->records.empty());
    EXPECT_TRUE(controller->Ready());

    settings->ChangeVib(true);
    controller->Vibrate(HapticTypes::Success);
    ASSERT_EQ(haptics->records.size(), 1u) << "the next pulse after switching on plays at once";
}

TEST_F(HapticsSettingsTest, PulsesCloserThanATenthOfASecondAreDropped) {
    struct Case {
        int framesApart;
        size_t pulses;
    };
    // The frame counts lie on both sides of the limit: 0 and 3 frames fall inside a tenth of a
    // second, 9 beyond it.
    const Case cases[] = {{0, 1}, {3, 1}, {9, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.framesApart) + " frames apart");
        Boot(":memory:");
        auto* controller = HapticController::Instance();
        controller->Vibrate(HapticTypes::Success);
        rt->RunFrames(c.framesApart);
        controller->Vibrate(HapticTypes::MediumImpact);
        EXPECT_EQ(haptics->records.size(), c.pulses);
        // Of two pulses too close together the later one is lost, so Success is first in every
        // case.
        EXPECT_EQ(haptics->records.front().type, HapticTypes::Success);
    }
}

TEST_F(HapticsSettingsTest, APulseAsksForControllerRumbleOnADeviceWithHaptics) {
    auto* controller = HapticController::Instance();
    controller->Vibrate(HapticTypes::Failure);
    ASSERT_EQ(haptics->records.size(), 1u);
    const auto& r = haptics->records[0];
    EXPECT_EQ(r.type, HapticTypes::Failure);
    EXPECT_TRUE(r.allowRumble);
    EXPECT_FALSE(r.defaultToRegularVibrate);
    EXPECT_EQ(r.owner.Get(), controller);
    EXPECT_EQ(r.controllerId, -1);
}

// The request itself closes the gate here, though nothing plays, unlike a request made with the
// setting off, which leaves it open.
TEST_F(HapticsSettingsTest, OnADeviceWithoutHapticsARequestStillClosesTheGateForATenthOfASecond) {
    haptics->supported = false;
    auto* controller = HapticController::Instance();
    controller->Vibrate(HapticTypes::MediumImpact);
    EXPECT_TRUE(haptics->records.empty());
    EXPECT_FALSE(controller->Ready());
    rt->RunFrames(9);
    EXPECT_TRUE(controller->Ready());
}

TEST_F(HapticsSettingsTest, DeactivatingTheControllerWhileItCoolsDoesNotShutTheGateForGood) {
    // The first level pulses as its upgrades are applied; let that pass first.
    rt->RunFrames(120);
    auto* controller = HapticController::Instance();
    // Pulses of the level itself may already be recorded, so the test counts from here. Two more
    // means the second request also got through; had the wait been lost with the deactivation,
    // only one would be added.
    const size_t before = haptics->records.size();
    controller->Vibrate(HapticTypes::Success);
    controller->gameObject().SetActive(false);
    controller->gameObject().SetActive(true);
    rt->RunFrames(30);
    controller->Vibrate(HapticTypes::Success);
    EXPECT_EQ(haptics->records.size(), before + 2);
}

} // namespace
