#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfBuilder.h"
#include "engine/render/GltfModel.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlRenderSystem.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/GlState.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DebugOverlay.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDrawList.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/GlFixture.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

const glm::vec4 kBackground{0.2f, 0.3f, 0.5f, 1};

struct Rgba {
    int r, g, b, a;
};

// Draws scenes built in code into a hidden window and reads the frame back. Machines without any
// way to make a GL 3.3 context (no display, no offscreen driver) skip these tests.
class GlRendererTest : public GlFixture {
protected:
    GlRendererTest() : GlFixture("Render", kBackground) {}

    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        camera->transform().SetPosition({0, 0, -10});
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    MeshRenderer* AddShape(const char* mesh, glm::vec3 position, float size, const glm::vec4& color) {
        auto* go = GameObject::Create(mesh);
        go->transform().SetPosition(position);
        go->transform().SetLocalScale(glm::vec3(size));
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->material()->SetColor(color);
        return r;
    }
    // Canvas units: the reference layout is 1080 x 1920, four times this screen.
    RectTransform* AddRect(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        auto* go = GameObject::Create("Rect");
        go->transform().SetParent(&canvas->transform(), false);
        auto* r = go->AddComponent<RectTransform>();
        r->anchorMin = r->anchorMax = anchor;
        r->anchoredPosition = position;
        r->sizeDelta = size;
        return r;
    }

    // Screen pixels, origin bottom-left like the rest of the engine.
    Rgba At(int x, int yFromBottom) const {
        const size_t i =
            (static_cast<size_t>(kHeight - 1 - yFromBottom) * kWidth + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    Rgba At(glm::vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }
    static bool Near(Rgba p, glm::vec4 c, int tolerance = 3) {
        return std::abs(p.r - static_cast<int>(c.r * 255.f + 0.5f)) <= tolerance &&
               std::abs(p.g - static_cast<int>(c.g * 255.f + 0.5f)) <= tolerance &&
               std::abs(p.b - static_cast<int>(c.b * 255.f + 0.5f)) <= tolerance;
    }
    // Pixels of a screen rect that are not the background colour.
    int InkIn(const Rect& r) const {
        int ink = 0;
        for (int y = static_cast<int>(r.min().y); y < static_cast<int>(r.max().y); ++y)
            for (int x = static_cast<int>(r.min().x); x < static_cast<int>(r.max().x); ++x)
                if (!Near(At(x, y), kBackground, 8)) ++ink;
        return ink;
    }

    GameObject* canvas = nullptr;
};

} // namespace

TEST_F(GlRendererTest, ClearsToTheMainCameraBackground) {
    Render();
    EXPECT_TRUE(Near(At(0, 0), kBackground));
    EXPECT_TRUE(Near(At(kWidth - 1, kHeight - 1), kBackground));
    EXPECT_EQ(At(kWidth / 2, kHeight / 2).a, 255);
}

TEST_F(GlRendererTest, ACubeShowsItsMaterialColourLitAtItsProjectedCentre) {
    const glm::vec3 where{1, 1, 0};
    AddShape("Cube", where, 2, {0.9f, 0.1f, 0.1f, 1});
    Render();
    const glm::vec3 screen = camera->WorldToScreenPoint(where);
    Rgba p = At(glm::vec2(screen));
    EXPECT_GT(p.r, 120) << "lit, the face keeps most of its red";
    EXPECT_LT(p.g, 60);
    EXPECT_LT(p.b, 60);
    EXPECT_LT(p.r, 255) << "the face turned from the light is shaded, not drawn flat at full colour";
    EXPECT_TRUE(Near(At(5, 5), kBackground)) << "nothing is drawn away from the cube";
}

TEST_F(GlRendererTest, NearerMeshesHideFartherOnesWhateverTheirOrder) {
    AddShape("Cube", {0, 0, 0}, 1, {0.9f, 0.1f, 0.1f, 1});
    AddShape("Cube", {0, 0, 4}, 4, {0.1f, 0.1f, 0.9f, 1});
    Render();
    Rgba centre = At(glm::vec2(camera->WorldToScreenPoint({0, 0, 0})));
    EXPECT_GT(centre.r, centre.b) << "the small near cube is in front, although drawn first";
    Rgba side = At(glm::vec2(camera->WorldToScreenPoint({1.5f, 1.5f, 2})));
    EXPECT_GT(side.b, side.r) << "the big far cube shows around it";
}

TEST_F(GlRendererTest, UiImagesFillTheirRectFromTheBottomLeftOrigin) {
    const glm::vec4 colour{0.2f, 0.8f, 0.4f, 1};
    RectTransform* r = AddRect({0, 0}, {200, 200}, {200, 200});
    r->gameObject().AddComponent<Image>()->color = colour;
    Render();
    const Rect rect = r->ScreenRect();
    EXPECT_EQ(rect, (Rect{{25, 25}, {50, 50}}));
    EXPECT_TRUE(Near(At(rect.center()), colour));
    EXPECT_TRUE(Near(At(30, 30), colour)) << "near the bottom-left corner of the screen";
    EXPECT_TRUE(Near(At(30, kHeight - 30), kBackground)) << "not mirrored to the top";
    EXPECT_TRUE(Near(At(80, 50), kBackground)) << "nothing outside the rect";
}

TEST_F(GlRendererTest, SpriteImagesAreNeitherUpsideDownNorMirrored) {
    // Top half yellow, bottom-left quarter red, bottom-right blue, stored top row first.
    std::vector<uint8_t> data(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &data[static_cast<size_t>((y * 8 + x) * 4)];
            if (y < 4)
                p[2] = 0;
            else if (x < 4)
                p[1] = p[2] = 0;
            else
                p[0] = p[1] = 0;
        }
    Texture2D texture(8, 8, data);
    Sprite sprite(&texture, {0, 0, 8, 8}, {0.5f, 0.5f});
    RectTransform* r = AddRect({0.5f, 0.5f}, {0, 0}, {400, 400});
    r->gameObject().AddComponent<Image>()->sprite = Ref<Sprite>(&sprite);
    Render();
    const Rect rect = r->ScreenRect();
    auto at = [&](float fx, float fy) { return At(rect.position + rect.size * glm::vec2(fx, fy)); };
    EXPECT_TRUE(Near(at(0.5f, 0.85f), {1, 1, 0, 1}, 8)) << "the image's top row is at the top";
    EXPECT_TRUE(Near(at(0.15f, 0.15f), {1, 0, 0, 1}, 8)) << "its left is on the left";
    EXPECT_TRUE(Near(at(0.85f, 0.15f), {0, 0, 1, 1}, 8));
}

TEST_F(GlRendererTest, FilledImagesShowOnlyTheirFillAmount) {
    const glm::vec4 colour{1, 0.5f, 0, 1};
    RectTransform* h = AddRect({0.5f, 0.75f}, {0, 0}, {800, 80});
    auto* bar = h->gameObject().AddComponent<Image>();
    bar->color = colour;
    bar->type = Image::Type::Filled;
    bar->SetFillAmount(0.5f);
    RectTransform* v = AddRect({0.5f, 0.25f}, {0, 0}, {80, 400});
    auto* column = v->gameObject().AddComponent<Image>();
    column->color = colour;
    column->type = Image::Type::Filled;
    column->fillMethod = Image::FillMethod::Vertical;
    column->SetFillAmount(0.25f);
    Render();
    const Rect hr = h->ScreenRect(), vr = v->ScreenRect();
    EXPECT_TRUE(Near(At(hr.position + hr.size * glm::vec2(0.25f, 0.5f)), colour)) << "filled from the left";
    EXPECT_TRUE(Near(At(hr.position + hr.size * glm::vec2(0.75f, 0.5f)), kBackground));
    EXPECT_TRUE(Near(At(vr.position + vr.size * glm::vec2(0.5f, 0.1f)), colour)) << "filled from the bottom";
    EXPECT_TRUE(Near(At(vr.position + vr.size * glm::vec2(0.5f, 0.5f)), kBackground));
}

TEST_F(GlRendererTest, RadialFillSweepsClockwiseFromTheTop) {
    const glm::vec4 colour{1, 1, 1, 1};
    RectTransform* r = AddRect({0.5f, 0.5f}, {0, 0}, {400, 400});
    auto* dial = r->gameObject().AddComponent<Image>();
    dial->color = colour;
    dial->type = Image::Type::Filled;
    dial->fillMethod = Image::FillMethod::Radial360;
    dial->SetFillAmount(0.3f);
    Render();
    const Rect rect = r->ScreenRect();
    auto at = [&](float fx, float fy) { return At(rect.position + rect.size * glm::vec2(fx, fy)); };
    EXPECT_TRUE(Near(at(0.85f, 0.85f), colour)) << "the upper right is swept first";
    EXPECT_TRUE(Near(at(0.85f, 0.45f), colour)) << "past three o'clock";
    EXPECT_TRUE(Near(at(0.15f, 0.15f), kBackground)) << "the lower left comes later";
    EXPECT_TRUE(Near(at(0.15f, 0.85f), kBackground)) << "the upper left comes last";
}

TEST_F(GlRendererTest, TextDrawsInsideItsRectOnTheAlignedSide) {
    RectTransform* left = AddRect({0.5f, 0.75f}, {0, 0}, {1000, 200});
    auto* a = left->gameObject().AddComponent<Text>();
    a->text = "Level 1";
    a->fontSize = 96;
    a->alignment = TextAnchor::MiddleLeft;
    RectTransform* right = AddRect({0.5f, 0.25f}, {0, 0}, {1000, 200});
    auto* b = right->gameObject().AddComponent<Text>();
    b->text = "Level 1";
    b->fontSize = 96;
    b->alignment = TextAnchor::MiddleRight;
    Render();
    auto halves = [](const Rect& r) {
        return std::pair{Rect{r.position, {r.width() / 2, r.height()}},
                         Rect{r.position + glm::vec2(r.width() / 2, 0), {r.width() / 2, r.height()}}};
    };
    auto [leftOfLeft, rightOfLeft] = halves(left->ScreenRect());
    auto [leftOfRight, rightOfRight] = halves(right->ScreenRect());
    EXPECT_GT(InkIn(leftOfLeft), 100) << "glyphs are drawn";
    EXPECT_EQ(InkIn(rightOfLeft), 0);
    EXPECT_GT(InkIn(rightOfRight), 100);
    EXPECT_EQ(InkIn(leftOfRight), 0);
    EXPECT_EQ(InkIn({{0, kHeight * 0.5f}, {kWidth, kHeight * 0.25f - 40}}), 0)
        << "nothing spills between the labels";
}

TEST_F(GlRendererTest, TextScalesWithTheCanvas) {
    RectTransform* r = AddRect({0.5f, 0.5f}, {0, 0}, {1000, 400});
    auto* t = r->gameObject().AddComponent<Text>();
    t->text = "Level 1";
    t->fontSize = 48;
    t->alignment = TextAnchor::MiddleCenter;
    Render();
    const int small = InkIn(r->ScreenRect());
    t->fontSize = 144;
    Render();
    const int big = InkIn(r->ScreenRect());
    EXPECT_GT(small, 0);
    EXPECT_GT(big, small * 6) << "three times the size covers about nine times the pixels";
}

// Things that sort equal (one sorting order, one depth) draw in scene order, as the scenes list
// them, not in the order they happened to be enabled in; the later one in the hierarchy is on top.
TEST_F(GlRendererTest, DrawsThatTieKeepSceneOrderWhateverTheOrderOfEnabling) {
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1}, blue{0.1f, 0.1f, 0.9f, 1};
    MeshRenderer* cubes[] = {AddShape("Cube", {-1.5f, 0, 0}, 2, red),
                             AddShape("Cube", {-1.5f, 0, 0}, 2, blue)};
    Sprite square(nullptr, {0, 0, 200, 200}, {0.5f, 0.5f});
    SpriteRenderer* sprites[2];
    for (int i = 0; i < 2; ++i) {
        auto* go = GameObject::Create("Sprite");
        go->transform().SetPosition({1.5f, 0, 0});
        sprites[i] = go->AddComponent<SpriteRenderer>();
        sprites[i]->sprite = Ref<Sprite>(&square);
        sprites[i]->color = i == 0 ? red : blue;
    }
    for (int i : {1, 0}) {
        cubes[i]->SetEnabled(false);
        sprites[i]->SetEnabled(false);
    }
    for (int i : {1, 0}) {
        cubes[i]->SetEnabled(true);
        sprites[i]->SetEnabled(true);
    }
    Render();
    Rgba cube = At(glm::vec2(camera->WorldToScreenPoint({-1.5f, 0, -1})));
    EXPECT_GT(cube.b, cube.r) << "the blue cube, later in the scene, wins the tie of depth";
    Rgba sprite = At(glm::vec2(camera->WorldToScreenPoint({1.5f, 0, 0})));
    EXPECT_TRUE(Near(sprite, blue)) << "the blue sprite, later in the scene, is drawn over the red";
}

// The render system draws the world, then whatever its builder puts in the screen list, at the
// Screen size.
TEST_F(GlRendererTest, TheRenderSystemDrawsTheBuiltScreenListOverTheWorld) {
    const glm::vec4 green{0.1f, 0.8f, 0.2f, 1};
    AddShape("Cube", {0, 0, 0}, 4, {0.9f, 0.1f, 0.1f, 1});
    glm::ivec2 askedFor{0};
    GlRenderSystem system(renderer.get(), [&](ScreenDrawList& out, int width, int height) {
        askedFor = {width, height};
        const auto corner = [&](float x, float y) { return ScreenDrawList::Vertex{{x, y}, {0, 0}, green}; };
        out.AddQuad(nullptr, corner(100, 200), corner(170, 200), corner(170, 280), corner(100, 280));
    });
    system.Render();
    pixels = renderer->ReadPixels(kWidth, kHeight);
    EXPECT_EQ(askedFor, glm::ivec2(kWidth, kHeight));
    EXPECT_TRUE(Near(At(135, 240), green)) << "the screen list covers the cube";
    EXPECT_FALSE(Near(At(135, 190), green)) << "and only where it was placed";
    EXPECT_FALSE(Near(At(135, 190), kBackground)) << "the cube is drawn around it";
}

TEST_F(GlRendererTest, ARenderScaleDrawsTheWorldSmallerAndStretchesItWhileTheUiStaysSharp) {
    // Off the centre, so a picture stretched upside down or mirrored would miss it.
    AddShape("Cube", {1.5f, 2.f, 0}, 2, {0.9f, 0.1f, 0.1f, 1});
    const glm::ivec2 cube = glm::ivec2(glm::vec2(camera->WorldToScreenPoint({1.5f, 2.f, 0})));
    const glm::vec4 green{0.1f, 0.8f, 0.2f, 1};
    // The image's edges fall on odd pixels (25 and 75), which a half-size picture cannot hold.
    RectTransform* r = AddRect({0, 0}, {200, 200}, {200, 200});
    r->gameObject().AddComponent<Image>()->color = green;
    // Pixels of the row through the cube that are neither the background nor the cube's front:
    // its side faces at full size, and more once a smaller picture is stretched and blends
    // neighbours at every edge.
    const auto blendedAcrossTheCube = [&] {
        const Rgba face = At(cube.x, cube.y);
        const glm::vec4 faceColour{face.r / 255.f, face.g / 255.f, face.b / 255.f, 1};
        int blended = 0;
        for (int x = 0; x < kWidth; ++x)
            if (!Near(At(x, cube.y), kBackground, 8) && !Near(At(x, cube.y), faceColour, 8)) ++blended;
        return blended;
    };
    const auto uiIsSharp = [&] {
        return Near(At(25, 50), green) && Near(At(74, 50), green) && Near(At(24, 50), kBackground) &&
               Near(At(75, 50), kBackground);
    };

    Render();
    EXPECT_EQ(renderer->worldSize(), glm::ivec2(kWidth, kHeight));
    const int fullSize = blendedAcrossTheCube();
    EXPECT_TRUE(uiIsSharp());

    Render(0.5f);
    EXPECT_EQ(renderer->worldSize(), glm::ivec2(kWidth / 2, kHeight / 2));
    EXPECT_GT(At(cube.x, cube.y).r, 120) << "the world is stretched over the frame the right way up";
    EXPECT_TRUE(Near(At(kWidth - 1 - cube.x, kHeight - 1 - cube.y), kBackground)) << "not turned around";
    EXPECT_TRUE(Near(At(5, kHeight - 5), kBackground)) << "and its background reaches the corners";
    EXPECT_GT(blendedAcrossTheCube(), fullSize) << "the cube's edges are stretched from half size";
    EXPECT_TRUE(uiIsSharp()) << "the UI is drawn at full size over the stretched world";

    Render();
    EXPECT_EQ(blendedAcrossTheCube(), fullSize)
        << "back at full scale the world is drawn straight to the frame";

    // The render system takes the scale from the shared settings each frame.
    RenderSettings settings;
    GlRenderSystem system(renderer.get(), UiDrawList::Build, &settings);
    for (const float scale : {0.5f, 0.25f, 1.f}) {
        settings.SetRenderScale(scale);
        system.Render();
        EXPECT_EQ(renderer->worldSize(), glm::ivec2(glm::round(glm::vec2(kWidth, kHeight) * scale)))
            << "scale " << scale;
    }
}

TEST_F(GlRendererTest, AProgramAnswersUniformLocationsFromItsOwnTable) {
    GlProgram program;
    std::string error;
    ASSERT_TRUE(program.Build(GlProgram::HeaderForCurrentContext(), R"(
in vec3 aPosition;
uniform mat4 uMvp;
uniform vec4 uTint[3];
void main() { gl_Position = uMvp * vec4(aPosition + uTint[2].xyz, 1.0); }
)",
                              R"(
uniform vec4 uTint[3];
uniform float uUnused;
out vec4 fragColor;
void main() { fragColor = uTint[0]; }
)",
                              {"aPosition"}, error))
        << error;
    program.Use();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const auto asked = [&](const char* name) {
        return glGetUniformLocation(static_cast<GLuint>(current), name);
    };
    EXPECT_GE(program.Uniform("uMvp"), 0);
    EXPECT_EQ(program.Uniform("uMvp"), asked("uMvp"));
    EXPECT_EQ(program.Uniform("uTint"), asked("uTint[0]")) << "an array answers to its bare name";
    EXPECT_EQ(program.Uniform("uTint[0]"), asked("uTint[0]"));
    EXPECT_EQ(program.Uniform("uUnused"), -1) << "a uniform the program does not use has no location";
    EXPECT_EQ(program.Uniform("uMissing"), -1);
}

// Uniforms are uploaded only when their value changes, so the program must hold whatever was set
// last, a value set before coming back included, and a rebuilt program (whose uniforms start at 0)
// must take a value its old self was given.
TEST_F(GlRendererTest, AProgramHoldsTheLastUniformValueSetThroughItsCache) {
    const char* vertex = R"(
in vec3 aPosition;
void main() { gl_Position = vec4(aPosition, 1.0); }
)";
    const char* fragment = R"(
uniform vec4 uTint;
out vec4 fragColor;
void main() { fragColor = uTint; }
)";
    GlProgram program;
    GlState state;
    state.Forget();
    std::string error;
    ASSERT_TRUE(program.Build(GlProgram::HeaderForCurrentContext(), vertex, fragment, {"aPosition"}, error))
        << error;
    const auto held = [&] {
        program.Use(state);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        glm::vec4 value(-1);
        glGetUniformfv(static_cast<GLuint>(current), program.Uniform("uTint"), &value.x);
        return value;
    };
    const glm::vec4 first{0.25f, 0.5f, 0.75f, 1}, second{1, 0.5f, 0.25f, 0};
    for (const glm::vec4& value : {first, second, first}) {
        program.Use(state);
        program.Set(program.Uniform("uTint"), value);
        EXPECT_EQ(held(), value);
    }
    ASSERT_TRUE(program.Build(GlProgram::HeaderForCurrentContext(), vertex, fragment, {"aPosition"}, error))
        << error;
    program.Use(state);
    program.Set(program.Uniform("uTint"), first);
    EXPECT_EQ(held(), first) << "the rebuilt program kept 0";
}

// A held object is outlined in the magnet's cursor colour: "_OutlineWidth" 20 draws a rim of that
// colour just beyond the mesh's edge, 0 takes it away again, and the mesh itself keeps its colour.
TEST_F(GlRendererTest, TheOutlineShowsAroundAMeshAtWidthTwentyAndIsGoneAtZero) {
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1}, green{0.2f, 1, 0.3f, 1};
    Material* material = AddShape("Cube", {0, 0, 0}, 2, red)->material();
    material->SetColor("_OutlineColor", green);
    material->SetFloat("_HighlightColorPower", 3);
    const glm::vec2 centre(camera->WorldToScreenPoint({0, 0, 0}));
    const float edge = camera->WorldToScreenPoint({1, 0, -1}).x - centre.x;
    // 20 reference pixels on a 480-pixel screen are 5 pixels.
    const glm::vec2 rim = centre + glm::vec2(edge + 2.5f, 0), above = centre + glm::vec2(0, edge + 2.5f),
                    beyond = centre + glm::vec2(edge + 9, 0);

    material->SetFloat("_OutlineWidth", 20);
    Render();
    EXPECT_TRUE(Near(At(rim), green)) << "the rim beside the cube";
    EXPECT_TRUE(Near(At(above), green)) << "and above it";
    EXPECT_TRUE(Near(At(beyond), kBackground)) << "a thin rim, not a halo";
    const Rgba inside = At(centre);
    EXPECT_GT(inside.r, 120) << "the cube's face is not covered";
    EXPECT_LT(inside.g, 80);

    material->SetFloat("_OutlineWidth", 0);
    Render();
    EXPECT_TRUE(Near(At(rim), kBackground)) << "released, the outline is gone";
    EXPECT_TRUE(Near(At(above), kBackground));
    EXPECT_GT(At(centre).r, 120);
}

// The line faces the camera as a strip of its width, through its points, hidden by what stands
// in front of it.
TEST_F(GlRendererTest, ALineDrawsAStripThroughItsPointsBehindNearerMeshes) {
    const glm::vec4 dark{0.1f, 0.1f, 0.1f, 1};
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-3, 2, 0}, {0, -1, 0}, {3, 2, 0}});
    line->width = 0.3f;
    line->color = dark;
    AddShape("Cube", {1.5f, 0.5f, -2}, 0.8f, {0.9f, 0.1f, 0.1f, 1});
    Render();
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint({0, -1, 0}))), dark)) << "through the low point";
    std::vector<glm::vec3> curve;
    line->SmoothedPoints(curve);
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint(curve[2]))), dark))
        << "along the curve between the points";
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint({0, 0.5f, 0}))), kBackground))
        << "nothing off the line";
    const Rgba hidden = At(glm::vec2(camera->WorldToScreenPoint({1.5f, 0.5f, -2})));
    EXPECT_GT(hidden.r, 120) << "the nearer cube covers the line";
}

// A model's mesh is drawn where its node hierarchy puts it, in its material's colour: here a red
// box inside a group that is moved right and turned a quarter about Z, so the box's offset up
// inside the group becomes an offset to the left.
TEST_F(GlRendererTest, AMeshFromAGlbDrawsWhereItsNodeSays) {
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1};
    GltfBuilder builder;
    const int material = builder.AddMaterial("Red", red);
    const int box = builder.AddMesh("Box", {{Mesh::Primitive("Cube"), material}});
    const int group =
        builder.AddNode("Group", -1, -1, {2, 0, 0}, glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1)));
    builder.AddNode("Box", group, box, {0, 1.5f, 0}, glm::quat(1, 0, 0, 0), glm::vec3(0.8f));
    const std::string path = ::testing::TempDir() + "tidewick_node_test.glb";
    std::string error;
    ASSERT_TRUE(builder.Write(path, error)) << error;

    auto model = GltfModel::Load(path, error);
    ASSERT_NE(model, nullptr) << error;
    GameObject* top = model->Instantiate("Model");
    ASSERT_EQ(top->transform().childCount(), 1);
    Transform* groupObject = top->transform().GetChild(0);
    EXPECT_EQ(groupObject->gameObject().name(), "Group");
    ASSERT_EQ(groupObject->childCount(), 1);
    Transform* boxObject = groupObject->GetChild(0);
    EXPECT_EQ(boxObject->gameObject().name(), "Box");
    ASSERT_NE(boxObject->gameObject().GetComponent<MeshRenderer>(), nullptr);
    const glm::vec3 where = boxObject->position();
    EXPECT_NEAR(glm::distance(where, glm::vec3(0.5f, 0, 0)), 0.f, 1e-5f);

    Render();
    const Rgba atBox = At(glm::vec2(camera->WorldToScreenPoint(where)));
    EXPECT_GT(atBox.r, 120) << "the box is drawn where its nodes put it, in its material's red";
    EXPECT_LT(atBox.g, 60);
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint({2, 1.5f, 0}))), kBackground))
        << "not where it would be without the group's turn";
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint({2, 0, 0}))), kBackground))
        << "the group itself draws nothing";

    model.reset();
    Render();
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint(where))), kBackground))
        << "with its model gone the renderer draws nothing, rather than freed memory";
}

// A lane of coins is one mesh and one material many times over: the copies are one instanced
// draw, each at its own transform in its own colour, and a copy moved is drawn where it now is.
TEST_F(GlRendererTest, CopiesOfOneMeshAreOneDrawEachWhereItsTransformSays) {
    Material shared;
    shared.SetColor({0.9f, 0.1f, 0.1f, 1});
    const glm::vec3 left{-2, 2, 0}, right{2, -2, 0}, moved{2, 2.5f, 0};
    MeshRenderer* coins[2];
    for (int i = 0; i < 2; ++i) {
        coins[i] = AddShape("Cube", i == 0 ? left : right, 1.5f, glm::vec4(1));
        coins[i]->SetSharedMaterial(&shared);
    }
    // A copy with a colour of its own still joins the draw.
    MeshRenderer* blue = AddShape("Cube", {-2, -2, 0}, 1.5f, {0.1f, 0.1f, 0.9f, 1});
    Render();
    EXPECT_EQ(renderer->drawCalls(), 1) << "one draw for the three cubes";
    for (const glm::vec3& at : {left, right}) {
        const Rgba p = At(glm::vec2(camera->WorldToScreenPoint(at)));
        EXPECT_GT(p.r, 120) << at.x << ", " << at.y;
        EXPECT_LT(p.b, 60) << at.x << ", " << at.y;
    }
    const Rgba third = At(glm::vec2(camera->WorldToScreenPoint(blue->transform().position())));
    EXPECT_GT(third.b, 120) << "each copy keeps its own colour";
    EXPECT_LT(third.r, 60);
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint(moved))), kBackground));

    coins[1]->transform().SetPosition(moved);
    Render();
    EXPECT_GT(At(glm::vec2(camera->WorldToScreenPoint(moved))).r, 120)
        << "the moved copy is at its new place";
    EXPECT_TRUE(Near(At(glm::vec2(camera->WorldToScreenPoint(right))), kBackground))
        << "and gone from the old";
    EXPECT_GT(At(glm::vec2(camera->WorldToScreenPoint(left))).r, 120) << "the other stays";
}

// A held coin among the lane's copies is outlined and glows; the copies beside it are not, and
// still draw as before.
TEST_F(GlRendererTest, AnOutlinedCopyAmongInstancedOnesKeepsItsOutline) {
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1}, green{0.2f, 1, 0.3f, 1};
    Material shared;
    shared.SetColor(red);
    const float xs[] = {-3, 0, 3};
    MeshRenderer* cubes[3];
    for (int i = 0; i < 3; ++i) {
        cubes[i] = AddShape("Cube", {xs[i], 0, 0}, 1.5f, glm::vec4(1));
        cubes[i]->SetSharedMaterial(&shared);
    }
    Material* held = cubes[1]->material();
    held->SetColor("_OutlineColor", green);
    held->SetFloat("_HighlightColorPower", 3);
    held->SetFloat("_OutlineWidth", 20);
    // Just above the top edge of a cube's front face: inside the rim of 5 pixels (20 reference
    // pixels on a 480-pixel screen).
    const auto rimOf = [&](float x) {
        return glm::vec2(camera->WorldToScreenPoint({x, 0.75f, -0.75f})) + glm::vec2(0, 2.5f);
    };
    Render();
    EXPECT_TRUE(Near(At(rimOf(0)), green)) << "the held cube's rim";
    EXPECT_GT(At(glm::vec2(camera->WorldToScreenPoint({0, 0, 0}))).r, 120) << "over its own face";
    for (float x : {-3.f, 3.f}) {
        EXPECT_TRUE(Near(At(rimOf(x)), kBackground)) << "no rim round the copy at " << x;
        EXPECT_GT(At(glm::vec2(camera->WorldToScreenPoint({x, 0, 0}))).r, 120) << "the copy at " << x;
    }
    EXPECT_EQ(renderer->drawCalls(), 3) << "the two plain copies together, the held one's outline and face";
}

// The resolution governor moves the scale a step each frame and the world target keeps the largest
// size: a smaller world is drawn into a corner of it, and the stretched picture shows that corner
// only, never what a larger frame left in the rest.
TEST_F(GlRendererTest, AShrinkingRenderScaleShowsOnlyThisFramesWorld) {
    // Filling the top right of the frame, where the corner of a smaller world ends.
    MeshRenderer* cube = AddShape("Cube", {2.6f, 4.6f, 0}, 3, {0.9f, 0.1f, 0.1f, 1});
    Render(0.9f);
    EXPECT_GT(At(kWidth - 2, kHeight - 2).r, 120) << "the cube reaches the corner";
    cube->gameObject().SetActive(false);
    for (const float scale : {0.8f, 0.55f, 0.6f}) {
        Render(scale);
        EXPECT_EQ(renderer->worldSize(), glm::ivec2(glm::round(glm::vec2(kWidth, kHeight) * scale)));
        for (const glm::ivec2 p : {glm::ivec2(kWidth - 1, kHeight - 1), glm::ivec2(kWidth - 1, kHeight / 2),
                                   glm::ivec2(kWidth / 2, kHeight - 1)})
            EXPECT_TRUE(Near(At(p.x, p.y), kBackground)) << "scale " << scale << " at " << p.x << ", " << p.y;
    }
}

// After warm-up a frame of the kinds of things a level shows (shared and own materials, an
// outlined mesh, a see-through one, a line, a sprite, UI images and wrapped text, a debug label)
// is drawn without a heap allocation: it reuses what the earlier frames made.
TEST_F(GlRendererTest, AWarmedUpFrameAllocatesNothing) {
    Material shared;
    shared.SetColor({0.9f, 0.6f, 0.1f, 1});
    for (int i = 0; i < 20; ++i)
        AddShape("Cylinder", {static_cast<float>(i % 5) - 2.f, static_cast<float>(i / 5) - 2.f, 0}, 0.5f,
                 glm::vec4(1))
            ->SetSharedMaterial(&shared);
    AddShape("Sphere", {0, 3, 0}, 1, {0.2f, 0.5f, 0.9f, 1})->material()->SetFloat("_OutlineWidth", 10);
    AddShape("Cube", {0, -3, -1}, 1, {0.2f, 0.9f, 0.5f, 0.5f});
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-3, 2, 0}, {0, -1, 0}, {3, 2, 0}});
    line->width = 0.2f;
    Sprite square(nullptr, {0, 0, 100, 100}, {0.5f, 0.5f});
    auto* sprite = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    sprite->sprite = Ref<Sprite>(&square);
    AddRect({0.5f, 0.1f}, {0, 0}, {600, 120})->gameObject().AddComponent<Image>()->color = {0.2f, 0.2f, 0.2f,
                                                                                            0.6f};
    auto* label = AddRect({0.5f, 0.9f}, {0, 0}, {500, 300})->gameObject().AddComponent<Text>();
    label->text = "A label long enough to wrap over more than one line of the rect";
    label->fontSize = 48;

    RenderSettings settings;
    settings.SetRenderScale(0.75f);
    GlRenderSystem system(renderer.get(), UiDrawList::Build, &settings);
    const auto frame = [&] {
        DebugOverlay::BeginFrame();
        DebugOverlay::Label(glm::vec2(8, 40), "draws 12  render 3.45 ms, a readout past any short string");
        system.Render();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    {
        AllocationCount live;
        // Called through pointers the optimiser cannot see through, so the pair is not elided.
        void* (*volatile allocate)(std::size_t) = &::operator new;
        void (*volatile release)(void*) = &::operator delete;
        release(allocate(16));
        ASSERT_EQ(live.allocations(), 1) << "the counting allocator is in place";
    }
    AllocationCount count;
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(count.allocations(), 0);
}

// A square turned a fifth of a right angle, so its edges cross the rows at a slant: drawn one
// sample a pixel, each pixel along the edge would be either the square or the background; the
// multisampled world target gives the pixels the edge cuts a share of both, at full size and at a
// render scale (the target is resolved before it is stretched).
TEST_F(GlRendererTest, AnEdgeAcrossTheRowsIsSmoothedByMultisampling) {
    camera->depthTextureMode = DepthTextureMode::Depth; // the world goes through its target
    MeshRenderer* square = AddShape("Cube", {0, 0, 0}, 3, {0.95f, 0.9f, 0.2f, 1});
    square->transform().SetRotation(glm::angleAxis(glm::radians(18.f), glm::vec3(0, 0, 1)));
    const glm::ivec2 centre = glm::ivec2(glm::vec2(camera->WorldToScreenPoint({0, 0, 0})));
    for (const float scale : {1.f, 0.75f}) {
        SCOPED_TRACE("render scale " + std::to_string(scale));
        Render(scale);
        const Rgba face = At(centre.x, centre.y);
        ASSERT_GT(face.r - static_cast<int>(kBackground.r * 255), 100) << "the square is drawn";
        // Rows through the middle half of the square: the first pixel from the left that is not
        // the background is on the edge; its share of the square by the red channel.
        int rows = 0, smooth = 0;
        for (int y = centre.y - 40; y <= centre.y + 40; ++y) {
            for (int x = 0; x < centre.x; ++x) {
                const Rgba p = At(x, y);
                if (Near(p, kBackground, 2)) continue;
                const float share = static_cast<float>(p.r - kBackground.r * 255) /
                                    static_cast<float>(face.r - kBackground.r * 255);
                ++rows;
                if (share > 0.1f && share < 0.9f) ++smooth;
                break;
            }
        }
        ASSERT_GT(rows, 60);
        EXPECT_GT(smooth, rows / 2) << "the edge's pixels blend the square with the background";
    }
}
