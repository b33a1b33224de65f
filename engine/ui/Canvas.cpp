#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/Screen.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRaycast.h"

namespace Engine {
namespace {
// The enabled canvases of the running engine, and the scratch that orders them, kept from frame
// to frame so drawing the UI does not allocate. Made with the first canvas switched on, with
// room for a game's worth of canvases, levels and scene roots: a headless run draws nothing, and
// its first tap would otherwise grow them in the middle of a round.
struct EnabledCanvases {
    static constexpr size_t kCanvasRoom = 32;
    static constexpr size_t kKeyRoom = 512;
    static constexpr size_t kRootRoom = 256;
    struct Placed {
        Canvas* canvas;
        size_t keyStart;
        size_t keyLength;
    };
    EnabledCanvases() {
        list.reserve(kCanvasRoom);
        placed.reserve(kCanvasRoom);
        keys.reserve(kKeyRoom);
        roots.reserve(kRootRoom);
    }
    std::vector<Canvas*> list;
    std::vector<Placed> placed;
    std::vector<uint32_t> keys;
    std::vector<GameObject*> roots;
};

void Forget(Canvas* canvas) {
    if (Context* context = Context::TryCurrent()) std::erase(context->State<EnabledCanvases>().list, canvas);
}

// The canvas's place in scene order: its scene, then its place among siblings at each level
// down from the root. False for a canvas in no loaded scene.
bool AppendSceneKey(EnabledCanvases& state, const Canvas& canvas) {
    const GameObject& object = canvas.gameObject();
    int sceneIndex = 0;
    while (sceneIndex < SceneManager::sceneCount() && SceneManager::GetSceneAt(sceneIndex) != object.scene())
        ++sceneIndex;
    if (sceneIndex == SceneManager::sceneCount()) return false;
    const size_t start = state.keys.size();
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (t->parent()) {
            state.keys.push_back(static_cast<uint32_t>(t->GetSiblingIndex()));
            continue;
        }
        object.scene()->GetRootGameObjects(state.roots);
        const auto root = std::find(state.roots.begin(), state.roots.end(), &t->gameObject());
        state.keys.push_back(static_cast<uint32_t>(root - state.roots.begin()));
    }
    state.keys.push_back(static_cast<uint32_t>(sceneIndex));
    // Gathered from the object up; read from the scene down.
    std::reverse(state.keys.begin() + static_cast<std::ptrdiff_t>(start), state.keys.end());
    return true;
}

void CollectGraphics(const Canvas& canvas, GameObject& go, std::vector<Graphic*>& out) {
    if (!go.activeInHierarchy()) return;
    // A nested canvas draws its own subtree at its own sort order.
    if (go.GetComponent<Canvas>() && go.GetComponent<Canvas>() != &canvas) return;
    for (auto& c : go.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
    for (Transform* child : go.transform().children())
        CollectGraphics(canvas, child->gameObject(), out);
}
} // namespace

float Canvas::ScaleFactorFor(glm::vec2 screen) const {
    if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

glm::vec2 Canvas::ScreenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

std::vector<Graphic*> Canvas::GraphicsInDrawOrder() {
    std::vector<Graphic*> out;
    GraphicsInDrawOrder(out);
    return out;
}

void Canvas::GraphicsInDrawOrder(std::vector<Graphic*>& out) {
    out.clear();
    Context* context = Context::TryCurrent();
    if (!context) return;
    EnabledCanvases& state = context->State<EnabledCanvases>();
    state.placed.clear();
    state.keys.clear();
    for (Canvas* canvas : state.list) {
        const size_t start = state.keys.size();
        if (AppendSceneKey(state, *canvas))
            state.placed.push_back({canvas, start, state.keys.size() - start});
    }
    const std::vector<uint32_t>& keys = state.keys;
    std::sort(state.placed.begin(), state.placed.end(), [&](const auto& a, const auto& b) {
        if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
        const uint32_t* ka = keys.data() + a.keyStart;
        const uint32_t* kb = keys.data() + b.keyStart;
        return std::lexicographical_compare(ka, ka + a.keyLength, kb, kb + b.keyLength);
    });
    for (const auto& placed : state.placed)
        CollectGraphics(*placed.canvas, placed.canvas->gameObject(), out);
}

Canvas::~Canvas() { Forget(this); }

void Canvas::OnEnable() {
    Forget(this);
    Context::Current().State<EnabledCanvases>().list.push_back(this);
    // What a press looks through is made with the UI, not at the first press.
    UiRaycast::MakeRoom();
    UiEventSystem::MakeRoom();
}

void Canvas::OnDisable() { Forget(this); }

void Canvas::VisitFields(FieldVisitor& v) {
    v.Field("referenceResolution", referenceResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("sortOrder", sortOrder);
}

} // namespace Engine
