/*
 * Checks how the render scale is limited and which gradient background is the current one. A scale
 * set from code is clamped into range, while a bad one in an asset file is refused on load. The
 * background tests switch components and their objects off and on, since the order of enabling
 * decides which one Current returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/FileError.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/GradientBackground.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

std::unique_ptr<Runtime> SettingsRuntime() {
    RuntimeOptions o;
    o.assetRoots = {std::string(TIDEWICK_FIXTURE_DIR) + "/Themes", TIDEWICK_ASSET_DIR};
    return MakeTestRuntime(o);
}

TEST(RenderSettingsTest, TheScaleStaysWhereTheWorldCanStillBeDrawn) {
    auto rt = SettingsRuntime();
    auto* settings = rt->Assets().Load<RenderSettings>(RenderSettings::kPath);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->renderScale(), 1.f);
    const struct {
        float asked, kept;
    } cases[] = {{0.5f, 0.5f},
                 {0.f, RenderSettings::kMinRenderScale},
                 {-1.f, RenderSettings::kMinRenderScale},
                 {5.f, RenderSettings::kMaxRenderScale}};
    // A value in range is kept as asked, 0 and -1 both rise to the minimum, and 5 falls to the
    // maximum.
    for (const auto& c : cases) {
        settings->SetRenderScale(c.asked);
        EXPECT_EQ(settings->renderScale(), c.kept) << "asked " << c.asked;
    }
    // A file is held to a stricter rule than the setter: its 0 is not raised to the minimum but
    // thrown back, with the file and field named so that its author can find it.
    try {
        rt->Assets().Load<RenderSettings>("Settings/NoScale.asset.json");
        FAIL() << "a render scale of 0 loaded";
    } catch (const FileError& e) {
        EXPECT_EQ(e.file(), "Settings/NoScale.asset.json");
        EXPECT_EQ(e.field(), "renderScale");
    }
}

TEST(GradientBackgroundTest, TheBackgroundEnabledLastIsTheOneDrawn) {
    auto rt = SettingsRuntime();
    SceneManager::CreateScene("Sky");
    Material dawn, dusk;
    dawn.SetColor("_TopColor", {1, 0, 0, 1});
    dusk.SetColor("_BottomColor", {0, 0, 1, 1});
    EXPECT_EQ(GradientBackground::Current(), nullptr);

    auto* first = GameObject::Create("First")->AddComponent<GradientBackground>();
    EXPECT_EQ(GradientBackground::Current(), nullptr) << "one without a material draws nothing";
    first->SetMaterial(&dawn);
    auto* second = GameObject::Create("Second")->AddComponent<GradientBackground>();
    second->SetMaterial(&dusk);
    EXPECT_EQ(GradientBackground::Current(), second);
    EXPECT_EQ(second->bottomColor(), glm::vec4(0, 0, 1, 1));
    // The dusk material sets only its bottom colour, so the top one has to come from the fallback.
    EXPECT_EQ(second->topColor(), glm::vec4(1)) << "a missing colour reads white";

    second->SetEnabled(false);
    EXPECT_EQ(GradientBackground::Current(), first);
    second->SetEnabled(true);
    EXPECT_EQ(GradientBackground::Current(), second);
    // Switching the whole object off and on counts as enabling its component again, so the first
    // background overtakes the second, which stayed enabled throughout.
    first->gameObject().SetActive(false);
    first->gameObject().SetActive(true);
    EXPECT_EQ(GradientBackground::Current(), first);
}

} // namespace
