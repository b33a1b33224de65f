// Renders one frame of a small scene built in code to a PNG, so the GL renderer can be looked at
// on a machine without a display: `render_check out.png [width height]`.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DebugOverlay.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDrawList.h"

using namespace Engine;

namespace {

// Makes a new material on each call, even for a colour used before. The static vector owns them
// until the program exits, so the raw pointer returned here stays valid after the call. Growing
// the vector moves only the unique_ptrs, never the materials they point to.
Material* MakeMaterial(const glm::vec4& color) {
    static std::vector<std::unique_ptr<Material>> materials;
    materials.push_back(std::make_unique<Material>());
    materials.back()->SetColor(color);
    return materials.back().get();
}

// The mesh name doubles as the object's name, so the cubes in the scene all share one name and
// can't be told apart by it.
void AddShape(const char* mesh, glm::vec3 position, glm::vec3 scale, glm::vec3 euler,
              const glm::vec4& color) {
    auto* go = GameObject::Create(mesh);
    go->transform().SetPosition(position);
    go->transform().SetLocalScale(scale);
    go->transform().SetEulerAngles(euler);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->SetSharedMaterial(MakeMaterial(color));
}

// One point serves as both anchorMin and anchorMax, so the rect is placed by a point and a size
// rather than stretched between two anchors. Returns the RectTransform so that callers can reach
// the object through it and add what it draws.
RectTransform* AddRect(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 position,
                       glm::vec2 size) {
    auto* go = GameObject::Create(name);
    go->transform().SetParent(&parent->transform(), false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

} // namespace

// Sets up the context, the runtime, the scene and the UI in that order, then draws once. Exits
// with 2 for a wrong argument count and 1 when the context, the renderer or the PNG fails.
int main(int argc, char** argv) {
    // Width and height come as a pair: a width alone (argc 3) is refused.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: render_check out.png [width height]\n");
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 540;
    const int height = argc == 4 ? std::atoi(argv[3]) : 960;

    std::string why;
    // Declared ahead of the runtime and the renderer, so it is destroyed after both of them.
    auto context = HiddenGlContext::Create(width, height, &why);
    if (!context) {
        std::fprintf(stderr, "no GL 3.3 context: %s\n", why.c_str());
        return 1;
    }
    std::printf("video driver %s, GL renderer %s\n", context->videoDriver().c_str(),
                context->glRenderer().c_str());

    Runtime runtime(RuntimeOptions{});

    RegisterEngineLoaders(runtime);
    SceneManager::CreateScene("RenderCheck");
    // The same size goes to the context, the UI build, the frame and the read-back, so they all
    // agree on the picture's shape.
    Screen::SetSize(width, height);

    auto* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetPosition({0, 3, -8});
    cameraObject->transform().SetEulerAngles({15, 0, 0});
    cameraObject->AddComponent<Camera>()->backgroundColor = {0.19f, 0.30f, 0.47f, 1};

    // The cubes and the sphere sit at half their vertical scale, which rests them on the plane at
    // y = 0: the sphere is 1.2 across and stands at 0.6.
    AddShape("Plane", {0, 0, 2}, {1, 1, 1}, {0, 0, 0}, {0.35f, 0.45f, 0.35f, 1});
    AddShape("Cube", {-1.6f, 0.5f, 0}, {1, 1, 1}, {0, 30, 0}, {0.9f, 0.15f, 0.1f, 1});
    AddShape("Sphere", {1.6f, 0.6f, 0}, {1.2f, 1.2f, 1.2f}, {0, 0, 0}, {0.1f, 0.8f, 0.2f, 1});
    AddShape("Cube", {0, 1, 3}, {2, 2, 2}, {0, 45, 0}, {0.2f, 0.3f, 0.95f, 1});
    AddShape("Capsule", {3, 1, 4}, {1, 1, 1}, {0, 0, 0}, {0.95f, 0.85f, 0.1f, 1});
    // The one shape with alpha below 1, placed at z = -2, nearer the camera than the others, so
    // there is something behind it to blend with.
    AddShape("Cube", {0, 0.25f, -2}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 1, 1, 0.5f});

    // A sprite whose left half is red and right half white shows whether images come out mirrored;
    // its top row is yellow to show whether they come out upside down.
    std::vector<uint8_t> pixels(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Four bytes a pixel, row by row: x = 1, y = 2 starts at byte (2 * 64 + 1) * 4 = 516.
            uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
            // Every byte starts at 255, opaque white, so colours are made by clearing channels: no
            // blue gives yellow, no green or blue gives red. The row test comes first so that
            // yellow spans the full width, and alpha is left alone.
            if (y < 8)
                p[2] = 0;
            else if (x < 32)
                p[1] = p[2] = 0;
        }
    Texture2D texture(64, 64, pixels);
    // Covers the whole texture with its pivot in the middle. The scene's sprite and the UI icon
    // both use it, so it and the texture must live until the frame is drawn.
    Sprite sprite(&texture, {0, 0, 64, 64}, {0.5f, 0.5f});
    auto* spriteObject = GameObject::Create("Sprite");
    spriteObject->transform().SetPosition({-2.5f, 2.5f, 1});
    spriteObject->transform().SetLocalScale({1.5f, 1.5f, 1});
    spriteObject->AddComponent<SpriteRenderer>()->sprite = Ref<Sprite>(&sprite);

    auto* splash = GameObject::Create("Splash");
    splash->transform().SetPosition({2.5f, 2.5f, 1});
    splash->transform().SetEulerAngles({-90, 0, 0});
    auto* particles = splash->AddComponent<ParticleSystem>();
    particles->startSize = 0.3f;
    particles->startSpeed = 1.5f;
    particles->startColor = {0.8f, 0.9f, 1, 0.9f};
    particles->Emit(40);
    // Gives the 40 particles time to spread out from where they were emitted. No frames run after
    // this, so the UI made below goes straight to the draw list.
    runtime.RunFrames(20);

    auto* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<RectTransform>();
    AddRect(canvasObject, "Panel", {0.5f, 1}, {0, -150}, {1000, 240})
        ->gameObject()
        .AddComponent<Image>()
        ->color = {0, 0, 0, 0.5f};
    auto* barBack = AddRect(canvasObject, "BarBack", {0.5f, 1}, {0, -330}, {800, 60});
    barBack->gameObject().AddComponent<Image>()->color = {0.15f, 0.15f, 0.15f, 1};
    // Has the same rect as BarBack, so at 0.6 the fill leaves the remaining 0.4 of the back
    // showing. Move or resize the two together.
    auto* bar =
        AddRect(canvasObject, "BarFill", {0.5f, 1}, {0, -330}, {800, 60})->gameObject().AddComponent<Image>();
    bar->color = {0.36f, 0.85f, 0.45f, 1};
    bar->type = Image::Type::Filled;
    bar->SetFillAmount(0.6f);
    auto* radial =
        AddRect(canvasObject, "Radial", {0, 0}, {160, 160}, {200, 200})->gameObject().AddComponent<Image>();
    radial->color = {1, 0.6f, 0.1f, 1};
    radial->type = Image::Type::Filled;
    radial->fillMethod = Image::FillMethod::Radial360;
    // 0.7 of a full turn is 252 degrees, which leaves a gap that shows where the fill starts and
    // which way it runs.
    radial->SetFillAmount(0.7f);
    auto* icon =
        AddRect(canvasObject, "Icon", {1, 0}, {-160, 160}, {240, 160})->gameObject().AddComponent<Image>();
    icon->sprite = Ref<Sprite>(&sprite);
    // The sprite is square but the rect is 240 by 160, so keeping the aspect limits the image to
    // 160 by 160 instead of stretching it sideways.
    icon->preserveAspect = true;
    // Uses the same anchor, offset and size as Panel, so the centred text lands in the middle of
    // it.
    auto* label =
        AddRect(canvasObject, "Label", {0.5f, 1}, {0, -150}, {1000, 240})->gameObject().AddComponent<Text>();
    label->text = "Level 1";
    label->fontSize = 96;
    label->alignment = TextAnchor::MiddleCenter;
    auto* note =
        AddRect(canvasObject, "Note", {0.5f, 0}, {0, 420}, {600, 200})->gameObject().AddComponent<Text>();
    note->text = "A longer line of text that wraps inside its rect, right aligned";
    note->fontSize = 40;
    note->alignment = TextAnchor::LowerRight;
    DebugOverlay::Label(glm::vec2(10, static_cast<float>(height) - 10), "debug: 60 fps", {1, 1, 0, 1});

    GlRenderer renderer;
    // Needs the GL context created above.
    if (!renderer.Initialize()) {
        std::fprintf(stderr, "renderer: %s\n", renderer.lastError().c_str());
        return 1;
    }
    ScreenDrawList screen;
    // Fills the list that RenderFrame takes, so it has to run after the last UI object is made and
    // before the frame is drawn.
    UiDrawList::Build(screen, width, height);
    renderer.RenderFrame(width, height, screen);
    // Reads back the frame just drawn, so it must follow RenderFrame and use the same size.
    if (!GlRenderer::WritePng(argv[1], width, height, renderer.ReadPixels(width, height))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s (%dx%d)\n", argv[1], width, height);
    return 0;
}
