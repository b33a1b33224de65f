/*
 * Checks the colour theme from palette file to screen. A ColorController shuffles the sets of a
 * ColorPalette, eases the sky colours towards targets that step through the shuffled sets, and
 * hands out block colours blended between neighbouring sets; a GradientBackground draws the sky
 * material that the controller writes. The first tests use small fixture scenes with a three-set
 * palette, so indices and colours can be worked out by hand. The later ones read the game's own
 * level scenes as JSON and then play through three levels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FileError.h"
#include "engine/core/Screen.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/Camera.h"
#include "engine/render/GradientBackground.h"
#include "engine/render/Material.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/presentation/ColorController.h"
#include "game/presentation/ColorPalette.h"
#include "tests/engine/TestRuntime.h"
#include "tests/game/GameHarness.h"

namespace {

// The fixture palette: entries A, B, C told apart by their block colours (red, green, blue), each
// top colour half and each bottom colour a quarter of it.
const glm::vec4 kA{1, 0, 0, 1}, kB{0, 1, 0, 1}, kC{0, 0, 1, 1};

// Turns a list of sets into a string such as "BCA", so that orders can be compared and printed.
// The match is exact float equality, which holds because the sets are moved around and not
// recalculated; an unknown colour shows as '?'.
std::string Letters(const std::vector<ColorBP>& sets) {
    std::string s;
    for (const ColorBP& set : sets)
        s += set.blockColor == kA ? 'A' : set.blockColor == kB ? 'B' : set.blockColor == kC ? 'C' : '?';
    return s;
}

// The runtime searches the theme fixtures as well as the game's own assets. The seed decides the
// shuffle, so a given seed repeats the same order on every run.
std::unique_ptr<Engine::Runtime> ThemeRuntime(uint64_t seed = 1) {
    Engine::RuntimeOptions o;
    o.assetRoots = {std::string(TIDEWICK_FIXTURE_DIR) + "/Themes", TIDEWICK_ASSET_DIR};
    o.seed = seed;
    return MakeTestRuntime(o);
}

// The sky fixture: a gradient background and a colour controller over the three-set palette with
// a delta of 0.25 and an easing so slow that only the 5-second step moves the targets on.
class ThemeSkyTest : public ::testing::Test {
protected:
    void SetUp() override { Boot(1); }
    // Can be called again within a test to start over with another seed. The old runtime is
    // destroyed before the new one is built; plain assignment would construct the second while the
    // first was still alive. The controller pointer is cleared first because it points into the
    // old runtime's scene.
    void Boot(uint64_t seed) {
        controller = nullptr;
        rt.reset();
        rt = ThemeRuntime(seed);
        rt->Scenes().LoadNow("ThemeSky", Engine::LoadSceneMode::Single);
        Engine::GameObject* background = Engine::Objects::Find("Background");
        ASSERT_NE(background, nullptr);
        controller = background->GetComponent<ColorController>();
        ASSERT_NE(controller, nullptr);
        sky = rt->Assets().Load<Engine::Material>("Materials/Sky.asset.json");
    }

    std::unique_ptr<Engine::Runtime> rt;
    // Borrowed from the runtime, like the material below, and stale as soon as Boot runs again.
    ColorController* controller = nullptr;
    Engine::Material* sky = nullptr;
};

TEST_F(ThemeSkyTest, TheShuffleIsOneCycleThroughAllSetsAndLeavesThePaletteAlone) {
    std::set<std::string> seen;
    // Three entries have six orders, but only BCA and CAB leave no entry in its old place, and
    // those are the two single cycles. Trying 24 fixed seeds lets both turn up without making the
    // test random.
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        Boot(seed);
        const std::string order = Letters(controller->Colors());
        EXPECT_TRUE(order == "BCA" || order == "CAB") << "seed " << seed << " gave " << order;
        seen.insert(order);
    }
    EXPECT_EQ(seen.size(), 2u) << "both cycles of three come up";
    // The palette is a shared asset, so the controller has to shuffle a copy; its file order must
    // still read ABC after 24 shuffles.
    auto* palette = rt->Assets().Load<ColorPalette>("Themes/ThreeSets.asset.json");
    EXPECT_EQ(Letters(palette->colors), "ABC");

    // Each further Reset moves every entry again: the new order is the old one turned round.
    for (int i = 0; i < 20; ++i) {
        const std::string before = Letters(controller->Colors());
        controller->Reset();
        const std::string after = Letters(controller->Colors());
        // From "BCA" the two accepted results are "CAB", turned by one, and "ABC", turned by two.
        // Either way no letter stays where it was. Unlike the first shuffle, a later one may
        // therefore return to the palette's own order.
        EXPECT_TRUE(after == before.substr(1) + before[0] || after == before.substr(2) + before.substr(0, 2))
            << before << " became " << after;
    }
}

TEST_F(ThemeSkyTest, ResetStartsOnTheFirstSetAndAimsAtTheSecond) {
    const auto& sets = controller->Colors();
    EXPECT_EQ(controller->BgTopColor(), sets[0].TopColor);
    EXPECT_EQ(controller->BgBottomColor(), sets[0].BottomColor);
    EXPECT_EQ(controller->TopBGTo(), sets[1].TopColor);
    EXPECT_EQ(controller->BottomBGTo(), sets[1].BottomColor);
    EXPECT_EQ(controller->BgIndexFrom(), 0);
    EXPECT_EQ(controller->BgIndexTo(), 1);
    // The blend starts one delta below zero because a read adds the delta before it blends: -0.25
    // + 0.25 makes the first block colour land exactly on 0.
    EXPECT_FLOAT_EQ(controller->BlendTime(), -0.25f);
}

TEST_F(ThemeSkyTest, TheTargetsStepThroughTheShuffledSetsEveryFiveSecondsAndWrap) {
    const auto& sets = controller->Colors();
    // Reset leaves the index at 0, so the first step goes to 1, and the step after 2 wraps to 0.
    const int expected[] = {1, 2, 0, 1};
    int frame = 0, lastStep = 0;
    for (int want : expected) {
        const int before = controller->BgIndexFrom();
        // The frame limit is shared by the four steps, which need about 1200 frames together. It
        // ends the loop if the index stops moving, and the checks below then report the failure.
        while (controller->BgIndexFrom() == before && frame < 2000) {
            rt->Frame();
            ++frame;
        }
        SCOPED_TRACE("step to " + std::to_string(want));
        EXPECT_EQ(controller->BgIndexFrom(), want);
        EXPECT_EQ(controller->BgIndexTo(), (want + 1) % 3);
        // Without a block blend the targets are exactly the colours of the set stepped to.
        EXPECT_EQ(controller->BottomBGTo(), sets[static_cast<size_t>(want)].BottomColor);
        EXPECT_EQ(controller->TopBGTo(), sets[static_cast<size_t>(want)].TopColor);
        // 5 s of 1/60 s frames, give or take the frame the wait ends on.
        EXPECT_NEAR(frame - lastStep, 300, 1);
        lastStep = frame;
    }
}

TEST_F(ThemeSkyTest, BlockColorBlendsInStepsOfDeltaThenMovesToTheNextPair) {
    const auto& sets = controller->Colors();
    // One expected read: the pair of sets being blended and how far along the blend is.
    struct Read {
        int from, to;
        float t;
    };
    // The sixth read passes 1: the pair moves on and blends at 0, the colour of the fifth.
    const Read reads[] = {{0, 1, 0.f}, {0, 1, 0.25f}, {0, 1, 0.5f}, {0, 1, 0.75f}, {0, 1, 1.f}, {1, 2, 0.f}};
    glm::vec4 previous{-1};
    for (size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        const Read& r = reads[i];
        // Reading the block colour is what advances the blend, so it is called exactly once per
        // pass. A second call, even for a message, would shift every later expectation by one
        // delta.
        const glm::vec4 got = controller->BlockColor();
        const auto& from = sets[static_cast<size_t>(r.from)];
        const auto& to = sets[static_cast<size_t>(r.to)];
        // With the order BCA, the second read blends a quarter of the way from green to blue and
        // gives (0, 0.75, 0.25, 1).
        const glm::vec4 want = from.blockColor + (to.blockColor - from.blockColor) * r.t;
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(got[c], want[c]);
        EXPECT_EQ(controller->BlockIndexFrom(), r.from);
        EXPECT_EQ(controller->BlockIndexTo(), r.to);
        // The background targets follow the same blend, over the background's own pair.
        const auto& bgFrom = sets[static_cast<size_t>(controller->BgIndexFrom())];
        const auto& bgTo = sets[static_cast<size_t>(controller->BgIndexTo())];
        const glm::vec4 wantBottom = bgFrom.BottomColor + (bgTo.BottomColor - bgFrom.BottomColor) * r.t;
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(controller->BottomBGTo()[c], wantBottom[c]);
        // At 1 the pair (0, 1) gives set 1, and at 0 the pair (1, 2) gives set 1 again, so the
        // colour holds for one read where the pairs meet instead of jumping.
        if (i == 5) {
            EXPECT_EQ(got, previous);
        }
        previous = got;
    }
}

TEST_F(ThemeSkyTest, TheSkyShowsTheControllersColoursEveryFrame) {
    Engine::GradientBackground* background = Engine::GradientBackground::Current();
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(background->material(), sky);
    glm::vec4 firstBottom{0};
    // 400 frames run past the target step at about frame 300, so the match is checked both before
    // and after the targets change.
    for (int frame = 0; frame < 400; ++frame) {
        rt->Frame();
        EXPECT_EQ(sky->GetColor("_TopColor"), controller->BgTopColor());
        EXPECT_EQ(sky->GetColor("_BottomColor"), controller->BgBottomColor());
        EXPECT_EQ(background->topColor(), controller->BgTopColor());
        EXPECT_EQ(background->bottomColor(), controller->BgBottomColor());
        if (frame == 0) firstBottom = controller->BgBottomColor();
    }
    EXPECT_NE(controller->BgBottomColor(), firstBottom) << "the sky eases on over the frames";
    EXPECT_NE(sky->GetColor("_TopColor"), glm::vec4(1)) << "the file's white is replaced";

    // Switching the object off must also withdraw it as the current background, so that nothing
    // goes on drawing its sky.
    background->gameObject().SetActive(false);
    EXPECT_EQ(Engine::GradientBackground::Current(), nullptr);
}

// The window's picture: the top and bottom rows of the frame are the controller's colours, with
// the camera's own clear colour nowhere to be seen.
TEST_F(ThemeSkyTest, TheWindowsSkyShowsTheControllersColoursTopAndBottom) {
    constexpr int kWidth = 90, kHeight = 160;
    std::string why;
    auto context = Engine::HiddenGlContext::Create(kWidth, kHeight, &why);
    // A machine that cannot create the context skips the test, since the failure would say nothing
    // about the colours.
    if (!context) GTEST_SKIP() << "no GL 3.3 context: " << why;
    Engine::Screen::SetSize(kWidth, kHeight);
    auto renderer = std::make_unique<Engine::GlRenderer>();
    ASSERT_TRUE(renderer->Initialize()) << renderer->lastError();
    auto* camera = Engine::GameObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    // Magenta stands out from the sky: if the background left a gap, the red and blue channels
    // there would miss the expected colour.
    camera->backgroundColor = {1, 0, 1, 1};

    // The pictures are taken after 200, 400 and 600 frames, which spreads them over more than one
    // five-second target step.
    for (int step = 0; step < 3; ++step) {
        rt->RunFrames(200);
        renderer->RenderFrame(kWidth, kHeight, {});
        const std::vector<uint8_t> pixels = renderer->ReadPixels(kWidth, kHeight);
        // Pixels are four bytes each, row by row from the top. The last blue value checked sits at
        // (159 * 90 + 89) * 4 + 2 = 57598 in a buffer of 57600 bytes. The tolerance of 2 covers
        // rounding to 8 bits and a pixel centre lying half a row inside the edge.
        auto expectRow = [&](int row, const glm::vec4& color) {
            for (int x : {0, kWidth / 2, kWidth - 1})
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(pixels[static_cast<size_t>((row * kWidth + x) * 4 + c)], color[c] * 255.f,
                                2.f)
                        << "row " << row << ", column " << x << ", channel " << c << ", after step " << step;
        };
        expectRow(0, controller->BgTopColor());
        expectRow(kHeight - 1, controller->BgBottomColor());
    }
    // The renderer goes first because its GL objects have to be released while their context still
    // exists. On an early return the locals are destroyed in the same order.
    renderer.reset();
    context.reset();
}

TEST(ThemeFastSkyTest, AnEasingFastEnoughToArriveInOneFrameStepsOnEveryFrame) {
    auto rt = ThemeRuntime();
    rt->Scenes().LoadNow("ThemeFastSky", Engine::LoadSceneMode::Single);
    auto* controller = Engine::Objects::Find("Background")->GetComponent<ColorController>();
    ASSERT_NE(controller, nullptr);
    const auto& sets = controller->Colors();
    for (int frame = 0; frame < 6; ++frame) {
        // Read before the frame runs, since the frame itself moves the index on.
        const int from = controller->BgIndexFrom();
        rt->Frame();
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The colour reached this frame's target, so the targets moved on to the next set.
        EXPECT_EQ(controller->BgIndexFrom(), (from + 1) % 3);
        EXPECT_EQ(controller->BottomBGTo(), sets[static_cast<size_t>(controller->BgIndexFrom())].BottomColor);
    }
}

TEST(ColorPaletteTest, APaletteOfFewerThanTwoSetsIsRefusedNamingItsFile) {
    auto rt = ThemeRuntime();
    try {
        rt->Assets().Load<ColorPalette>("Themes/OneSet.asset.json");
        FAIL() << "a one-set palette loaded";
    } catch (const Engine::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("Themes/OneSet.asset.json"), std::string::npos) << e.what();
        EXPECT_EQ(e.field(), "colors");
    }
    // The counterpart to the refusal: a palette of three sets loads through the same path, so the
    // error above comes from the number of sets.
    EXPECT_NO_THROW(rt->Assets().Load<ColorPalette>("Themes/ThreeSets.asset.json"));
}

TEST(ColorPaletteTest, FixColorAlphaMakesEveryColourOpaqueInFloatColours) {
    auto rt = ThemeRuntime();
    auto* palette = rt->Assets().Load<ColorPalette>("Themes/Faded.asset.json");
    // Changes the loaded palette in place. The runtime is local to this test, so the altered asset
    // reaches no other one.
    palette->FixColorAlpha();
    for (const ColorBP& set : palette->colors) {
        EXPECT_EQ(set.blockColor.a, 1.f);
        EXPECT_EQ(set.TopColor.a, 1.f);
        EXPECT_EQ(set.BottomColor.a, 1.f);
    }
    EXPECT_EQ(palette->colors[1].TopColor, glm::vec4(0, 1, 1, 1)) << "only alpha changes";
}

// Every level has a sky that its colour controller drives: the controller writes the material the
// background draws, and its palette loads.
TEST(LevelThemeTest, EveryLevelsBackgroundIsDrivenByAColourController) {
    auto rt = ThemeRuntime();
    int levels = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TIDEWICK_ASSET_DIR) + "/Scenes/Levels")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++levels;
        nlohmann::json scene = nlohmann::json::parse(std::ifstream(entry.path()));
        // Points into the parsed scene, which stays unmodified and alive for the rest of the pass.
        const nlohmann::json* background = nullptr;
        for (const auto& o : scene["objects"])
            if (o.value("name", "") == "Background") background = &o;
        ASSERT_NE(background, nullptr);
        std::string drawn, written, palette;
        for (const auto& c : (*background)["components"]) {
            if (c["type"] == "GradientBackground") drawn = c["material"];
            if (c["type"] == "ColorController") {
                written = c["backgroundMat"];
                palette = c["colorPalette"];
            }
        }
        // Without this check, a scene lacking both components would pass the comparison below with
        // two empty names.
        EXPECT_FALSE(drawn.empty());
        EXPECT_EQ(written, drawn);
        EXPECT_GE(rt->Assets().Load<ColorPalette>(palette)->colors.size(), 2u);
    }
    // An empty directory would otherwise pass without a single level having been checked.
    EXPECT_GT(levels, 0);
}

// In the game: each level brings its own controller and palette, the window's sky shows that
// controller's colours, and the level's camera keeps a depth texture.
TEST(LevelThemeTest, EachLevelsSkyFollowsItsOwnControllersPalette) {
    GameHarness game;
    ASSERT_TRUE(game.Boot());
    // Empty at first, so the comparison at the end of the first level passes trivially and the
    // real comparisons start with the second.
    std::vector<glm::vec4> previousPalette;
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + game.CurrentLevel());
        const auto controllers = Engine::Objects::FindObjectsOfType<ColorController>();
        // Exactly one controller also means that the previous level's controller went away with
        // its scene. It is looked up anew for each level because the old pointer dies with the old
        // one.
        ASSERT_EQ(controllers.size(), 1u);
        ColorController* controller = controllers[0];
        game.rt->RunFrames(30);
        Engine::GradientBackground* sky = Engine::GradientBackground::Current();
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->topColor(), controller->BgTopColor());
        EXPECT_EQ(sky->bottomColor(), controller->BgBottomColor());
        // The water softens its edge by the main camera's depth texture.
        ASSERT_NE(Engine::Camera::main(), nullptr);
        EXPECT_EQ(Engine::Camera::main()->depthTextureMode, Engine::DepthTextureMode::Depth);

        std::vector<glm::vec4> palette;
        for (const ColorBP& set : controller->Colors())
            palette.push_back(set.TopColor);
        // Colours are sorted because the controller holds them shuffled: two levels sharing a
        // palette would otherwise look different merely through their order.
        std::sort(palette.begin(), palette.end(), [](const glm::vec4& a, const glm::vec4& b) {
            return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
        });
        EXPECT_NE(palette, previousPalette) << "the next level has a palette of its own";
        previousPalette = palette;
        ASSERT_TRUE(game.WinAndAdvance());
    }
}

} // namespace
