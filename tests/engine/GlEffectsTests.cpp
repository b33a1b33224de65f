/*
 * Draws small water and particle scenes off screen and judges them by the colours of chosen pixels
 * and by the renderer's draw count. Each test places the camera, sets up materials, adds objects
 * with AddMesh or AddBurst, calls Render and then looks up world points in `pixels`. The lookups
 * project through the camera as it stands at that moment but read the last frame drawn, so the
 * camera has to stay put between a Render and its checks. Many checks compare two points of one
 * frame instead of exact colours, which leaves room for shading.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "tests/engine/GlFixture.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

// Adds up to about 89 in Brightness (0.35 * 255), so margins of 100 or 200 above it fit well below
// the ceiling of 765.
const glm::vec4 kBackground{0.1f, 0.1f, 0.15f, 1};

// The water and particle passes drawn into a hidden window and read back. Machines with no way to
// make a GL 3.3 context skip these tests.
class GlEffectsTest : public GlFixture {
protected:
    GlEffectsTest() : GlFixture("Effects", kBackground) {}

    // The material is shared, not copied per renderer, so one passed to several meshes styles them
    // all. The mesh name doubles as the object's name.
    MeshRenderer* AddMesh(const char* mesh, glm::vec3 position, glm::vec3 scale, Material* material) {
        auto* go = GameObject::Create(mesh);
        go->transform().SetPosition(position);
        go->transform().SetLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->SetSharedMaterial(material);
        return r;
    }
    // Emits with the start values set here. A test that wants another size or colour calls Clear,
    // changes the values and emits again, since particles already out were made with the old ones.
    // A null material is allowed and stands for a system without one.
    ParticleSystem* AddBurst(glm::vec3 position, int count, Material* material) {
        auto* go = GameObject::Create("Burst");
        go->transform().SetPosition(position);
        auto* ps = go->AddComponent<ParticleSystem>();
        // Stopped first, so the particles on screen are the ones Emit asks for and the count stays
        // exact.
        ps->Stop();
        ps->startSpeed = 0;
        ps->startSize = 0.6f;
        ps->startColor = {1, 0.8f, 0.3f, 1};
        ps->material = Ref<Material>(material);
        ps->Emit(count);
        return ps;
    }
    // A full-size frame looking up at nothing, then the view as it was at half the size: the world
    // target keeps its full size, so all but the half-size world's corner still holds the empty
    // view, and only a pass that reads that corner sees the scene.
    void RenderEmptyViewThenSmaller() {
        const glm::vec3 angles = camera->transform().eulerAngles();
        camera->transform().SetEulerAngles({-60, 0, 0});
        Render();
        // The angles go back before the second frame, which has to show the scene and whose pixels
        // are looked up through this same camera.
        camera->transform().SetEulerAngles(angles);
        // Half of 270 x 480 is 135 x 240, a quarter of the target's area. The result is stretched
        // over the whole frame, so Pixel finds the same world points as at full size.
        Render(0.5f);
    }
    // The pixel a world point lands on.
    glm::ivec3 Pixel(glm::vec3 world) const {
        const glm::vec3 s = camera->WorldToScreenPoint(world);
        // Screen points count y from the bottom while `pixels` starts with the top row, hence the
        // flip: y 0 reads row 479. Nothing is clamped, so the point must project inside the frame.
        const int x = static_cast<int>(s.x), y = kHeight - 1 - static_cast<int>(s.y);
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Ranges from 0 to 765, the scale of the thresholds in the tests. It ignores hue, so tests
    // that tell colours apart use the channels.
    int Brightness(glm::vec3 world) const {
        const glm::ivec3 p = Pixel(world);
        return p.r + p.g + p.b;
    }
};

} // namespace

TEST_F(GlEffectsTest, TheWaterIsLighterWhereAnObjectCutsItsSurfaceThanAwayFromIt) {
    camera->transform().SetPosition({0, 5, -6});
    camera->transform().SetEulerAngles({40, 0, 0});
    Material dark;
    dark.SetColor({0.2f, 0.2f, 0.2f, 1});
    Material water;
    water.SetShader("Water");
    water.SetColor("_ShallowColor", {0.3f, 0.6f, 0.8f, 0.3f});
    water.SetColor("_DeepColor", {0.05f, 0.2f, 0.45f, 0.9f});
    water.SetColor("_EdgeColor", {1, 1, 1, 0.9f});
    water.SetFloat("_EdgeWidth", 0.3f);
    // The bed's top lies at y -2.5, so open water is deeper than this distance, while the edge
    // width of 0.3 is far more than the depth just in front of the post.
    water.SetFloat("_DepthDistance", 2);
    water.SetFloat("_WaveScale", 1);
    water.SetFloat("_WaveSpeed", 1);
    water.SetFloat("_WaveStrength", 0.1f);
    AddMesh("Cube", {0, -3, 0}, {40, 1, 40}, &dark); // the bed, well under the surface
    AddMesh("Cube", {0, -1, 0}, {1, 4, 1}, &dark);   // a post standing out of the water
    AddMesh("Plane", {0, 0, 0}, {4, 1, 4}, &water);

    // Just in front of the post the water is thin, so the band shows there; beside it, at the
    // same distance from the eye, the bed is far below.
    const glm::vec3 nextToPost{0, 0, -0.55f}, awayFromPost{1.5f, 0, -0.55f};
    // The post's front face is at z -0.5. The eye's ray through z -0.55 reaches it 0.05 further
    // on, only about 0.05 below the surface, well within the edge width.
    Render();
    EXPECT_LT(std::abs(Brightness(nextToPost) - Brightness(awayFromPost)), 60)
        << "without the camera's depth texture the water has no band to show";

    // Only the mode changes between the two frames, so the band that appears comes from the depth
    // texture.
    camera->depthTextureMode = DepthTextureMode::Depth;
    Render();
    EXPECT_GT(Brightness(nextToPost), Brightness(awayFromPost) + 150)
        << "the edge band is lighter than open water";

    RenderEmptyViewThenSmaller();
    EXPECT_GT(Brightness(nextToPost), Brightness(awayFromPost) + 150)
        << "a smaller world reads the depth of its own corner";
}

TEST_F(GlEffectsTest, WaterBehindAnOpaqueObjectIsHiddenWithOrWithoutTheSceneDepth) {
    camera->transform().SetPosition({0, 5, -6});
    camera->transform().SetEulerAngles({40, 0, 0});
    Material red;
    red.SetColor({0.9f, 0.1f, 0.1f, 1});
    Material water;
    water.SetShader("Water");
    water.SetColor("_ShallowColor", {0.05f, 0.2f, 0.9f, 0.95f});
    // Same as the shallow colour, so the water's depth does not alter the blue that the checks
    // look for.
    water.SetColor("_DeepColor", {0.05f, 0.2f, 0.9f, 0.95f});
    water.SetColor("_EdgeColor", {1, 1, 1, 0});
    water.SetFloat("_WaveScale", 1);
    AddMesh("Plane", {0, 0, 0}, {4, 1, 4}, &water);
    // Above the water and nearer the eye than the water it covers on screen.
    AddMesh("Cube", {0, 1, -2}, {1.5f, 1, 0.2f}, &red);

    // The wall spans x -0.75 to 0.75 with its front at z -2.1. The ray through onWall would meet
    // the water at about z -1.1, behind the wall; at x 2 nothing stands in the way.
    const glm::vec3 onWall{0, 1, -2.1f}, besideWall{2, 1, -2.1f};
    struct Case {
        const char* name;
        DepthTextureMode mode;
        bool smaller;
    };
    for (const Case c : {Case{"by the depth buffer", DepthTextureMode::None, false},
                         Case{"by the scene's depth", DepthTextureMode::Depth, false},
                         Case{"by the scene's depth, smaller", DepthTextureMode::Depth, true}}) {
        // Set in every pass because the camera is shared and would keep the previous case's mode.
        camera->depthTextureMode = c.mode;
        if (c.smaller)
            RenderEmptyViewThenSmaller();
        else
            Render();
        const glm::ivec3 wall = Pixel(onWall), open = Pixel(besideWall);
        EXPECT_GT(open.b, open.r + 100) << "the water shows beside the wall; " << c.name;
        EXPECT_GT(wall.r, wall.b + 60) << "the wall covers the water behind it; " << c.name;
    }
}

TEST_F(GlEffectsTest, EveryParticleOfOneMaterialDrawsInOneCall) {
    camera->transform().SetPosition({0, 0, -10});
    Material glow;
    glow.SetShader("Particles/Additive");
    AddBurst({-1, 0, 0}, 40, &glow);
    AddBurst({1, 0, 0}, 40, &glow);
    Render();
    EXPECT_EQ(renderer->drawCalls(), 1) << "eighty particles of two systems, one material";
    EXPECT_GT(Brightness({1, 0, 0}), Brightness({0, 3, 0}) + 200) << "and they are drawn";

    Material droplets;
    AddBurst({0, 1.5f, 0}, 30, &droplets);
    AddBurst({0, -1.5f, 0}, 30, nullptr);
    Render();
    // The count is per frame: glow's two systems share one call, and droplets and the null
    // material add one each. A running total would give 4.
    EXPECT_EQ(renderer->drawCalls(), 3) << "one call per material, and one for those without";
}

TEST_F(GlEffectsTest, AParticleIsASoftRoundDiscNotASquare) {
    camera->transform().SetPosition({0, 0, -10});
    ParticleSystem* ps = AddBurst({0, 0, 0}, 1, nullptr);
    // Drops the small orange particle AddBurst made, leaving one white particle of size 4.
    ps->Clear();
    ps->startSize = 4;
    ps->startColor = {1, 1, 1, 1};
    ps->Emit(1);
    Render();
    // The quad reaches 2 units each way. 1.2 is 0.6 of the way to the rim, while (1.85, 1.85) is
    // inside the quad but about 2.6 from its centre, outside the disc.
    const int centre = Brightness({0, 0, 0}), halfway = Brightness({1.2f, 0, 0}),
              corner = Brightness({1.85f, 1.85f, 0}), background = Brightness({4, 4, 0});
    EXPECT_GT(centre, 700) << "solid at the centre";
    EXPECT_LT(halfway, centre) << "fading toward the rim";
    EXPECT_GT(halfway, background + 100);
    EXPECT_LT(std::abs(corner - background), 12) << "the quad's corners stay clear";
}

TEST_F(GlEffectsTest, AdditiveParticlesAddUpAndBlendedOnesShowTheNearestOnTop) {
    camera->transform().SetPosition({0, 0, -10});
    // Black adds nothing to the sum below. Over the fixture's background the red would be near
    // (0.1 + 0.6) * 255 = 178, outside the tolerance around 153.
    camera->backgroundColor = {0, 0, 0, 1};
    auto centre = [&](glm::vec3 at) {
        const glm::vec3 s = camera->WorldToScreenPoint(at);
        const size_t i =
            (static_cast<size_t>(kHeight - 1 - static_cast<int>(s.y)) * kWidth + static_cast<size_t>(s.x)) *
            4;
        return glm::ivec3(pixels[i], pixels[i + 1], pixels[i + 2]);
    };
    Material glow;
    glow.SetShader("Particles/Additive");
    glow.SetFloat("_Softness", 0);
    ParticleSystem* added = AddBurst({-1.5f, 0, 0}, 2, &glow);
    added->Clear();
    added->startColor = {0.3f, 0.3f, 0.3f, 1};
    added->Emit(2);
    Material droplets;
    droplets.SetFloat("_Softness", 0);
    // The far one goes out last, so only the sort puts the near red one over it.
    ParticleSystem* nearOne = AddBurst({1.5f, 0, -1}, 1, &droplets);
    nearOne->Clear();
    nearOne->startColor = {1, 0, 0, 1};
    nearOne->Emit(1);
    ParticleSystem* farOne = AddBurst({1.5f, 0, 1}, 1, &droplets);
    farOne->Clear();
    farOne->startColor = {0, 0, 1, 1};
    farOne->Emit(1);
    Render();
    const glm::ivec3 sum = centre({-1.5f, 0, 0});
    EXPECT_NEAR(sum.r, 153, 6) << "two additive particles of 0.3 give 0.6";
    const glm::ivec3 front = centre({1.5f, 0, -1});
    EXPECT_GT(front.r, 200) << "the nearer blended particle covers the farther one";
    EXPECT_LT(front.b, 40);
}
