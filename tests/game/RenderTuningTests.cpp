#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/DebugOverlay.h"
#include "game/presentation/DynamicResolution.h"
#include "game/presentation/FPSDisplay.h"
#include "game/presentation/FrameTimeLabel.h"
#include "game/presentation/PolygonTester.h"
#include "game/presentation/SlowmoToggler.h"
#include "game/presentation/Test.h"
#include "game/presentation/Triangulator.h"
#include "tests/engine/TestRuntime.h"

using Orvo::Utility::Triangulator::PolygonTester;
using Orvo::Utility::Triangulator::Triangulator;

namespace {

// The caller owns the runtime. Component pointers taken from its scene are borrowed and must not
// be used after it is reset.
std::unique_ptr<Engine::Runtime> TuningRuntime(const std::string& scene) {
    Engine::RuntimeOptions o;
    o.assetRoots = {std::string(TIDEWICK_FIXTURE_DIR) + "/Themes", TIDEWICK_ASSET_DIR};
    o.defaultSystems = true;
    auto rt = MakeTestRuntime(o);
    rt->Scenes().LoadNow(scene, Engine::LoadSceneMode::Single);
    return rt;
}

// The governor fixture: a target of 60 frames a second, the scale between 0.5 and 1 in steps of
// 0.125 (exact in binary), driving the fixture's render settings.
class GovernorTest : public ::testing::Test {
protected:
    // Also called by hand between table cases, so it has to work on a fixture that has already
    // been used.
    void SetUp() override {
        governor = nullptr;
        // Destroys the old runtime before the new one is built. The assignment alone would build
        // the new one first and have both alive at once.
        rt.reset();
        rt = TuningRuntime("Governor");
        governor = Engine::Objects::Find("Governor")->GetComponent<DynamicResolution>();
        settings = rt->Assets().Load<Engine::RenderSettings>("Settings/Render.asset.json");
        ASSERT_NE(governor, nullptr);
    }
    // Frames of a steady rate, long enough for the smoothed frame time to settle on it; gives the
    // scale after each frame.
    std::vector<float> RunAt(float fps, int frames = 400) {
        std::vector<float> scales;
        for (int i = 0; i < frames; ++i) {
            // The frame length is the inverse of the rate: 400 frames at 40 fps are 25 ms each,
            // ten simulated seconds.
            rt->Frame(1.f / fps);
            scales.push_back(governor->CurrentResolution());
            EXPECT_EQ(settings->renderScale(), governor->CurrentResolution())
                << "the settings follow the governor";
        }
        return scales;
    }

    std::unique_ptr<Engine::Runtime> rt;
    DynamicResolution* governor = nullptr;
    Engine::RenderSettings* settings = nullptr;
};

TEST_F(GovernorTest, OffTargetTheScaleStepsOneWholeNotchASecondAndWithinHalfAFrameNothingChanges) {
    struct Case {
        float fps;
        std::vector<float> firstChanges;
    };
    const Case cases[] = {
        {59.6f, {}},
        {60.4f, {}},
        {75.f, {}}, // already at the top
        {59.4f, {0.875f, 0.75f, 0.625f, 0.5f}},
        {30.f, {0.875f, 0.75f, 0.625f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.fps) + " fps");
        SetUp();
        std::vector<float> changes;
        std::vector<size_t> frames;
        float last = governor->CurrentResolution();
        const std::vector<float> scales = RunAt(c.fps, 900);
        for (size_t i = 0; i < scales.size(); ++i)
            if (scales[i] != last) {
                frames.push_back(i);
                changes.push_back(last = scales[i]);
            }
        EXPECT_EQ(changes, c.firstChanges);
        for (size_t k = 1; k < frames.size(); ++k) {
            const float held = static_cast<float>(frames[k] - frames[k - 1]) / c.fps;
            EXPECT_GE(held, 1.f) << "change " << k << " came too soon";
            EXPECT_LT(held, 1.1f) << "change " << k << " waited past its second";
        }
        EXPECT_EQ(Engine::Time::targetFrameRate(), 60);
    }
}

TEST_F(GovernorTest, ARateHoveringAtTheTargetNeverMovesTheScale) {
    // Frame times that swing the smoothed rate a few frames a second either side of the target,
    // in and out of the dead band: the old every-frame governor flickered between scales here.
    std::vector<float> series;
    for (int i = 0; i < 1200; ++i) {
        const float swing = 3.f * std::sin(static_cast<float>(i) * 0.15f);
        series.push_back(60.f + swing + ((i % 2) ? 0.8f : -0.8f));
    }
    float lowest = 1e9f, highest = 0;
    for (float f : series) {
        rt->Frame(1.f / f);
        EXPECT_EQ(governor->CurrentResolution(), 1.f);
        lowest = std::min(lowest, governor->Fps());
        highest = std::max(highest, governor->Fps());
    }
    EXPECT_LT(lowest, 59.5f) << "the series leaves the dead band below";
    EXPECT_GT(highest, 60.5f) << "and above";

    // From the middle of the range too, where either direction is open.
    RunAt(30.f, 80);
    for (size_t i = 0; i < 120; ++i) // the smoothed rate climbing back is a real drop, still
        rt->Frame(1.f / series[i]);
    const float middle = governor->CurrentResolution();
    ASSERT_LT(middle, 1.f);
    ASSERT_GT(middle, 0.5f);
    for (float f : series) {
        rt->Frame(1.f / f);
        EXPECT_EQ(governor->CurrentResolution(), middle);
    }
}

TEST_F(GovernorTest, AScaleAtItsFloorClimbsBackWhenTheFrameRateRecovers) {
    // 40 fps is far below the band, so the scale takes its four steps from 1 down to 0.5. Without
    // reaching the floor, the climb below would prove little.
    RunAt(40.f);
    ASSERT_EQ(governor->CurrentResolution(), 0.5f);
    const std::vector<float> scales = RunAt(90.f);
    EXPECT_EQ(scales.back(), 1.f);
    EXPECT_EQ(settings->renderScale(), 1.f);
    // And settles within the dead band without moving.
    const std::vector<float> steady = RunAt(60.f);
    EXPECT_EQ(steady.back(), 1.f);
}

TEST_F(GovernorTest, TheReadoutShowsTheSmoothedFrameTimeOnlyWhileTheOverlayIsOn) {
    RunAt(50.f, 300);
    EXPECT_TRUE(Engine::DebugOverlay::labels().empty()) << "the overlay is off by default";
    Engine::DebugOverlay::SetEnabled(true);
    // The label is looked for only after another frame has run with the overlay switched on.
    rt->Frame(1.f / 50.f);
    ASSERT_EQ(Engine::DebugOverlay::labels().size(), 1u);
    const Engine::DebugLabel& label = Engine::DebugOverlay::labels()[0];
    // 1/50 of a second is 20.0 ms; the earlier 300 frames gave the smoothing time to settle there.
    EXPECT_EQ(label.text, "20.0 ms (50 fps)");
    // Laid out from the top-left corner: 100 across, 200 down, the screen's width, 2% of its height.
    const float h = static_cast<float>(Engine::Screen::height() * 2 / 100);
    // The vertical position counts from the bottom of the screen to the label's lower edge. For a
    // height of 1920, h is 38, as the integer division drops the 0.4, and y is 1920 - 200 - 38 =
    // 1682.
    EXPECT_EQ(label.rect.position, glm::vec2(100, static_cast<float>(Engine::Screen::height()) - 200 - h));
    EXPECT_EQ(label.rect.size, glm::vec2(static_cast<float>(Engine::Screen::width()), h));
    EXPECT_EQ(label.fontSize, h);
    EXPECT_EQ(label.color, glm::vec4(0, 0, 0.5f, 1));
}

TEST(FrameTimeLabelTest, FormatsMillisecondsToATenthAndTheRateWhole) {
    // 1/60 s is 16.667 ms, which rounds up to 16.7; below, 30.03 loses its fraction.
    EXPECT_EQ(FrameTimeText(1.f / 60.f, 60.f), "16.7 ms (60 fps)");
    EXPECT_EQ(FrameTimeText(0.0333f, 30.03f), "33.3 ms (30 fps)");
}

class DebugAidsTest : public ::testing::Test {
protected:
    void SetUp() override { rt = TuningRuntime("DebugAids"); }
    // Gives null when the object is missing, so a test can assert on the result instead of
    // crashing in the lookup.
    template <class T> T* On(const std::string& object) {
        Engine::GameObject* o = Engine::Objects::Find(object);
        return o ? o->GetComponent<T>() : nullptr;
    }
    std::unique_ptr<Engine::Runtime> rt;
};

TEST_F(DebugAidsTest, TheSmallAidsDoWhatTheySay) {
    // Sixty frames of 1/60 s make the one second that the spinner check relies on.
    rt->RunFrames(60);
    EXPECT_EQ(On<Engine::Camera>("Camera")->depthTextureMode, Engine::DepthTextureMode::Depth);

    // A second at 90 degrees a second about Y is a quarter turn.
    const glm::vec3 forward = Engine::Objects::Find("Spinner")->transform().rotation() * glm::vec3(0, 0, 1);
    // Turning +Z by 90 degrees about Y gives (sin 90, 0, cos 90), which is +X.
    EXPECT_NEAR(forward.x, 1.f, 1e-4f);
    EXPECT_NEAR(forward.z, 0.f, 1e-4f);

    auto* slowmo = On<SlowmoToggler>("Slowmo");
    slowmo->Slowmo(true);
    EXPECT_EQ(Engine::Time::timeScale(), 0.25f);
    slowmo->Slowmo(false);
    EXPECT_EQ(Engine::Time::timeScale(), 1.f);

    // The probe writes its own copy of the material, not the shared one.
    auto* renderer = On<Engine::MeshRenderer>("Probe");
    // Taken before the call, because afterwards sharedMaterial() answers with the renderer's own
    // copy and the original could not be reached through it.
    Engine::Material* shared = renderer->sharedMaterial();
    // The leading colons are needed: inside a fixture, plain Test names gtest's base class.
    On<::Test>("Probe")->Test2();
    EXPECT_EQ(renderer->sharedMaterial()->GetFloat("_HighlightColorPower"), 0.75f);
    EXPECT_EQ(shared->GetFloat("_HighlightColorPower"), 0.f);

    EXPECT_NEAR(On<FPSDisplay>("Readout")->SmoothedDeltaTime(), 1.f / 60.f, 1e-4f);
}

// The signed area of triangle (a, b, c) of `points`.
float TriangleArea(const std::vector<glm::vec2>& p, int a, int b, int c) {
    const glm::vec2 u = p[static_cast<size_t>(b)] - p[static_cast<size_t>(a)],
                    v = p[static_cast<size_t>(c)] - p[static_cast<size_t>(a)];
    // Half the cross product, positive for counter-clockwise corners with y up: (0,0), (1,0),
    // (0,1) gives 0.5.
    return 0.5f * (u.x * v.y - u.y * v.x);
}

TEST(TriangulatorTest, CutsOutlinesIntoTrianglesThatCoverThem) {
    struct Case {
        const char* name;
        std::vector<glm::vec2> points;
        size_t triangles;
        float area;
    };
    // A simple outline of n points cuts into n - 2 triangles, so the six-point L gives 4. Its area
    // is 2 for the lower bar plus 1 for the upper square. Degenerate outlines give an empty list.
    const Case cases[] = {
        {"square counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 1.f},
        {"square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2, 1.f},
        {"an L with a reflex corner", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4, 3.f},
        {"three points in a line", {{0, 0}, {1, 0}, {2, 0}}, 0, 0.f},
        {"two points", {{0, 0}, {1, 0}}, 0, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> indices = Triangulator(c.points).Triangulate();
        // Fatal, because the loop below reads indices in threes and would run past the end of a
        // list of another length.
        ASSERT_EQ(indices.size(), c.triangles * 3);
        float covered = 0;
        for (size_t t = 0; t < indices.size(); t += 3) {
            // The list comes reversed, so each triangle runs clockwise.
            const float a = TriangleArea(c.points, indices[t], indices[t + 1], indices[t + 2]);
            EXPECT_LT(a, 0.f);
            // Each area is negative, so subtracting adds up its size; a lost or repeated triangle
            // would change the total.
            covered -= a;
        }
        EXPECT_FLOAT_EQ(covered, c.area);
    }
}

// Compares exact index lists, so another valid way of cutting the square would fail here. Read
// back to front, the first list is 3, 0, 1 and then 1, 2, 3: two cuts along the ring 0, 1, 2, 3.
TEST(TriangulatorTest, TheClockwiseSquareRunsItsRingBackwards) {
    // The first ear is cut at the ring's last corner; the clockwise outline's ring is the reversed
    // point list, so its triangles name the points the other way round.
    EXPECT_EQ(Triangulator({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).Triangulate(),
              (std::vector<int32_t>{3, 2, 1, 1, 0, 3}));
    // Back to front this is 0, 3, 2 and then 2, 1, 0, cut from the ring 3, 2, 1, 0.
    EXPECT_EQ(Triangulator({{0, 0}, {0, 1}, {1, 1}, {1, 0}}).Triangulate(),
              (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(DebugAidsTest, DoTriangulateBuildsAFlatMeshFacingTheCameraAndAddsARendererEachCall) {
    auto* tester = On<PolygonTester>("Tester");
    ASSERT_NE(tester, nullptr);
    tester->DoTriangulate();
    const Engine::Mesh* mesh = tester->BuiltMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertices.size(), 4u);
    EXPECT_EQ(mesh->vertices[2], glm::vec3(2, 1, 0));
    ASSERT_EQ(mesh->triangles.size(), 6u);
    for (size_t t = 0; t < mesh->triangles.size(); t += 3) {
        // Counter-clockwise on a screen looking along +Z: our front faces.
        const glm::vec3 a = mesh->vertices[mesh->triangles[t]], b = mesh->vertices[mesh->triangles[t + 1]],
                        c = mesh->vertices[mesh->triangles[t + 2]];
        EXPECT_GT(glm::cross(b - a, c - a).z, 0.f);
    }
    for (const glm::vec3& n : mesh->normals)
        EXPECT_EQ(n, glm::vec3(0, 0, -1));

    auto renderers = [&] {
        std::vector<Engine::MeshRenderer*> found;
        for (const auto& c : Engine::Objects::Find("Tester")->components())
            if (auto* r = dynamic_cast<Engine::MeshRenderer*>(c.get())) found.push_back(r);
        return found;
    };
    ASSERT_EQ(renderers().size(), 1u);
    Engine::MeshRenderer* first = renderers()[0];
    EXPECT_EQ(first->sharedMesh(), mesh) << "the renderer draws the polygon, not a built-in shape";
    EXPECT_NE(first->sharedMaterial(), nullptr) << "the handler's material";
    tester->DoTriangulate();
    ASSERT_EQ(renderers().size(), 2u);
    EXPECT_EQ(renderers()[1]->sharedMesh(), tester->BuiltMesh());
    EXPECT_NE(tester->BuiltMesh(), mesh);
    EXPECT_EQ(first->sharedMesh(), mesh) << "the first renderer keeps the first cut";
}

} // namespace
