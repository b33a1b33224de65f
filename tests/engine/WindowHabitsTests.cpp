/*
 * Checks how a windowed run pauses, mutes and remembers its size, from key and press calls down to
 * the pixels on screen. The fixture's tests call WindowHabits directly and run frames with the
 * time it hands back, so a pause shows as a clock that stands still. Sound is checked both at the
 * audio backend and in the stored preferences, which the mute key and SoundSettings share. The
 * size tests need only an in-memory store. The last test renders the paused picture through a
 * hidden GL context and finds the notice by scanning for bright pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/runtime/SoundSettings.h"
#include "engine/runtime/WindowHabits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/DebugOverlay.h"
#include "engine/ui/UiDrawList.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

struct WindowHabitsTest : testing::Test {
    void SetUp() override {
        RuntimeOptions options;
        options.defaultSystems = true;
        runtime = MakeTestRuntime(options);
        // The runtime takes ownership of the system; habits only borrows it and is valid as long
        // as the runtime lives.
        habits = runtime->AddSystem(std::make_unique<WindowHabits>());
        Screen::SetSize(540, 960);
    }
    // A frame as the windowed loop runs it.
    void Frame() { runtime->Frame(habits->FrameTime(1.f / 60.f)); }
    // Finds the hint by its exact text among the overlay's current labels; the tests run a frame
    // after each change before asking.
    bool NoticeShown() const {
        for (const DebugLabel& label : DebugOverlay::labels())
            if (label.text == WindowHabits::kPausedHint) return true;
        return false;
    }

    std::unique_ptr<Runtime> runtime;
    WindowHabits* habits = nullptr;
};

} // namespace

TEST_F(WindowHabitsTest, EscapeStopsTimeAndShowsTheNoticeUntilAKeyOrPressGoesOn) {
    Frame();
    EXPECT_FALSE(habits->OnKey(WindowKey::Other)) << "an ordinary key belongs to the game";
    EXPECT_FALSE(habits->OnPress()) << "a tap in play belongs to the game";
    EXPECT_TRUE(habits->OnKey(WindowKey::Escape));
    const float before = Time::time();
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FLOAT_EQ(Time::time(), before);
    EXPECT_TRUE(NoticeShown());

    EXPECT_TRUE(habits->OnKey(WindowKey::Other)) << "the key that resumes is used up";
    Frame();
    EXPECT_GT(Time::time(), before);
    EXPECT_FALSE(NoticeShown());

    habits->OnKey(WindowKey::Escape);
    EXPECT_TRUE(habits->OnPress());
    EXPECT_FALSE(habits->paused());
    EXPECT_TRUE(habits->OnKey(WindowKey::Escape)) << "Escape pauses again after a resume";
    EXPECT_TRUE(habits->OnKey(WindowKey::Escape)) << "and Escape itself resumes";
    EXPECT_FALSE(habits->paused());
}

TEST_F(WindowHabitsTest, ThePauseHoldsTheSoundAndEveryWayOutLetsItGoOn) {
    AudioBackend& audio = AudioSystem::Current()->Backend();
    struct Way {
        const char* name;
        bool (*resume)(WindowHabits&);
    };
    // Each row pauses afresh, since the row before has resumed the game. M may stand here only
    // once: it flips the mute as well as resuming, so a second row with it would turn the sound
    // back on and the check after the loop would fail.
    const Way ways[] = {
        {"any key", [](WindowHabits& h) { return h.OnKey(WindowKey::Other); }},
        {"Escape", [](WindowHabits& h) { return h.OnKey(WindowKey::Escape); }},
        {"M", [](WindowHabits& h) { return h.OnKey(WindowKey::Mute); }},
        {"a press", [](WindowHabits& h) { return h.OnPress(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        habits->OnKey(WindowKey::Escape);
        EXPECT_TRUE(audio.paused());
        Frame();
        EXPECT_TRUE(audio.paused()) << "frames run on while paused; the sound stays held";
        EXPECT_TRUE(way.resume(*habits));
        EXPECT_FALSE(audio.paused());
    }
    EXPECT_TRUE(habits->muted()) << "M on the way out of a pause still mutes";
}

TEST_F(WindowHabitsTest, MuteTurnsTheStoredSoundOffAndOnAtTheVolumeSet) {
    AudioBackend& audio = AudioSystem::Current()->Backend();
    SoundSettings::SetVolume(0.6f);
    EXPECT_FLOAT_EQ(audio.listenerGain(), 0.6f);
    EXPECT_TRUE(habits->OnKey(WindowKey::Mute));
    EXPECT_TRUE(habits->muted());
    EXPECT_FLOAT_EQ(audio.listenerGain(), 0.f);
    // The default of 1 makes a missing record fail here: only a stored 0 passes.
    EXPECT_EQ(Preferences::GetInt(SoundSettings::kSoundOnKey, 1), 0) << "remembered";
    EXPECT_FALSE(SoundSettings::soundOn()) << "the same setting the settings panel shows";
    habits->OnKey(WindowKey::Mute);
    EXPECT_FALSE(habits->muted());
    EXPECT_FLOAT_EQ(audio.listenerGain(), 0.6f) << "back at the volume set";

    // Set elsewhere (the settings panel), M sees it.
    SoundSettings::SetSoundOn(false);
    EXPECT_TRUE(habits->muted());
    // Damaged or out-of-range volumes play at a sane level.
    for (float stored : {-2.f, 7.f}) {
        // Writes the raw preference past SetVolume, so the limits have to hold when the volume is
        // read: neither -2 nor 7 may come out of volume() unchanged.
        Preferences::SetFloat(SoundSettings::kVolumeKey, stored);
        EXPECT_GE(SoundSettings::volume(), 0.f);
        EXPECT_LE(SoundSettings::volume(), 1.f);
    }
}

TEST(WindowSize, TheSavedSizeOpensTheWindowUnlessTheCommandLineGivesOne) {
    struct Case {
        int savedWidth, savedHeight;
        bool widthGiven, heightGiven;
        int width, height;
    };
    // The options start at 540x960 (or what the command line set) before the store is read.
    const Case cases[] = {
        {0, 0, false, false, 540, 960},       // nothing saved
        {720, 1280, false, false, 720, 1280}, // a saved size
        {720, 1280, true, false, 540, 1280},  // --width stands, the saved height fills in
        {720, 1280, true, true, 540, 960},    // both given
        {5, 1280, false, false, 540, 960},    // a record no window could have
        {720, 100000, false, false, 540, 960},
    };
    // A bad record is rejected as a pair, while the command line is honoured side by side. With
    // 5x1280 saved, the good height is dropped along with the bad width and 540x960 stays; with
    // 720x1280 saved and only the width given, the result is 540x1280.
    for (const Case& c : cases) {
        auto store = PreferenceStore::Open(":memory:");
        if (c.savedWidth) {
            store->SetInt(WindowHabits::kWidthKey, c.savedWidth);
            store->SetInt(WindowHabits::kHeightKey, c.savedHeight);
        }
        WindowOptions options;
        if (c.widthGiven) options.width = 540;
        if (c.heightGiven) options.height = 960;
        WindowHabits::ApplyRememberedSize(*store, c.widthGiven, c.heightGiven, options);
        EXPECT_EQ(options.width, c.width) << c.savedWidth << "x" << c.savedHeight;
        EXPECT_EQ(options.height, c.height) << c.savedWidth << "x" << c.savedHeight;
    }
}

TEST(WindowSize, RememberingASizeNoWindowCouldHaveKeepsTheOneBefore) {
    auto store = PreferenceStore::Open(":memory:");
    WindowHabits::RememberSize(*store, 600, 800);
    WindowHabits::RememberSize(*store, 0, 0);
    EXPECT_EQ(store->GetInt(WindowHabits::kWidthKey, 0), 600);
    EXPECT_EQ(store->GetInt(WindowHabits::kHeightKey, 0), 800);
}

// The paused picture at a phone's narrowest width, a small window and a large one: the scene behind
// is dimmed and the notice's white text stays inside the screen, its hint on one line under the
// title (so it was neither cut at the edges nor broken up).
TEST(PauseNoticeTest, DimsTheGameAndTheLabelFitsFrom320PixelsUp) {
    for (int width : {320, 540, 1080}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = width * 16 / 9;
        std::string why;
        auto context = HiddenGlContext::Create(width, height, &why);
        // Skipping returns from the whole test, so the widths still to come are not tried either.
        if (!context) GTEST_SKIP() << "no GL 3.3 context: " << why;
        RuntimeOptions options;
        options.defaultSystems = true;
        auto runtime = MakeTestRuntime(options);
        auto* habits = runtime->AddSystem(std::make_unique<WindowHabits>());
        SceneManager::CreateScene("Pause");
        Screen::SetSize(width, height);
        auto renderer = std::make_unique<GlRenderer>();
        ASSERT_TRUE(renderer->Initialize()) << renderer->lastError();
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        // Blue is about 89 of 255, well under the 200 the scan below asks of every channel, so the
        // sky cannot be taken for white text even undimmed.
        const glm::vec4 sky{0.95f, 0.85f, 0.35f, 1};
        cam->AddComponent<Camera>()->backgroundColor = sky;

        habits->OnKey(WindowKey::Escape);
        runtime->Frame(habits->FrameTime(1.f / 60.f));
        ScreenDrawList screen;
        UiDrawList::Build(screen, width, height);
        renderer->RenderFrame(width, height, screen);
        const std::vector<uint8_t> px = renderer->ReadPixels(width, height);
        if (const char* dir = std::getenv("TIDEWICK_RENDER_DUMP"))
            GlRenderer::WritePng(std::string(dir) + "/pause-" + std::to_string(width) + ".png", width, height,
                                 px);
        auto at = [&](int x, int y) { return &px[static_cast<size_t>((y * width + x) * 4)]; };

        // 0.95 * 255 * 0.5 is cut to 121, so red near the corner must have lost about half of its
        // 242.
        EXPECT_LT(at(2, 2)[0], static_cast<int>(sky.r * 255 * 0.5f)) << "the game behind is dimmed";
        // An empty extent: left starts past the last column and right before the first, so the
        // first lit pixel sets both.
        int left = width, right = -1, rows = 0, bands = 0;
        bool inBand = false;
        for (int y = 0; y < height; ++y) {
            bool lit = false;
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = at(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    lit = true;
                }
            }
            rows += lit;
            // A band is a run of rows with lit pixels, counted where it begins. The title and a
            // one-line hint give two; a hint wrapped onto a second line, with a dark row between,
            // would give three.
            if (lit && !inBand) ++bands;
            inBand = lit;
        }
        // Has to end the test before the edge checks: with nothing lit, left is still width and
        // right still -1, and both of those checks would pass.
        ASSERT_GT(rows, 0) << "the notice is drawn";
        EXPECT_GT(left, width / 50) << "not cut at the left";
        EXPECT_LT(right, width - width / 50) << "nor at the right";
        EXPECT_EQ(bands, 2) << "the title, and the hint on one line";

        // The renderer goes first and the context last, so GL objects are released while their
        // context still exists. An early return keeps the same order, since locals are destroyed
        // in reverse order of declaration.
        renderer.reset();
        runtime.reset();
        context.reset();
    }
}
