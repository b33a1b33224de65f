/*
 * Answers questions about the running game from engine state alone: the UI tree, the loaded scenes
 * and the main camera. Hud finds an object, and the readers that take an object accept the null it
 * may return, answering zero, false, empty or -1, so a lookup can be passed straight in. Press
 * checks go through Engine::UiRaycast. Nothing is cached between calls except the room of one
 * scratch vector per thread.
 */
#include "app/ScreenReader.h"

#include <charconv>

#include "engine/core/Screen.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaycast.h"

namespace App {
namespace {
constexpr const char* kHudRoot = "HudCanvas";
constexpr const char* kLevelFolder = "Scenes/Levels/";

// Walks the tree depth first and stops at an inactive object, whose children cannot be active in
// the hierarchy either. It also stops at a match, so a big object nested in another adds no second
// entry.
void CollectBigObjects(Engine::GameObject& object, int layer, std::vector<Engine::GameObject*>& out) {
    if (!object.activeInHierarchy()) return;
    // A big object's parts sit under it on other layers; its root is the one to follow.
    if (object.layer() == layer) {
        out.push_back(&object);
        return;
    }
    for (Engine::Transform* child : object.transform().children())
        CollectBigObjects(child->gameObject(), layer, out);
}
} // namespace

Engine::GameObject* ScreenReader::Hud(const std::string& path) {
    Engine::GameObject* root = Engine::Objects::Find(kHudRoot);
    if (!root) return nullptr;
    Engine::Transform* found = root->transform().Find(path);
    return found ? &found->gameObject() : nullptr;
}

float ScreenReader::Opacity(const Engine::GameObject* object) {
    if (!object || !object->activeInHierarchy()) return 0.f;
    return Engine::CanvasGroup::Resolve(*object).alpha;
}

// The small slack lets a fade that ends a rounding error short of 1 still count: 0.995 is shown,
// 0.98 is not.
bool ScreenReader::Shown(const Engine::GameObject* object) { return Opacity(object) >= 0.99f; }

bool ScreenReader::Presses(glm::vec2 point, const Engine::GameObject* object) {
    if (!object) return false;
    Engine::Button* button = Engine::UiRaycast::ButtonAt(point);
    // The null check on `button` matters: with no button under the point and none on the object,
    // both sides would be null and compare equal.
    return button && button == object->GetComponentInParent<Engine::Button>();
}

std::optional<glm::vec2> ScreenReader::PressPoint(const Engine::GameObject* object) {
    if (!object || !object->activeInHierarchy()) return std::nullopt;
    auto* rect = object->GetComponent<Engine::RectTransform>();
    if (!rect) return std::nullopt;
    // Only the centre is tried, so a button covered there gives no point even if its edge is free.
    glm::vec2 centre = rect->ScreenRect().center();
    if (!Presses(centre, object)) return std::nullopt;
    return centre;
}

bool ScreenReader::OverUi(glm::vec2 point) { return Engine::UiRaycast::IsPointerOverUI(point); }

std::string ScreenReader::Label(const Engine::GameObject* object) { return std::string(Text(object)); }

std::string_view ScreenReader::Text(const Engine::GameObject* object) {
    auto* text = object ? object->GetComponent<Engine::Text>() : nullptr;
    return text ? std::string_view(text->text) : std::string_view();
}

int ScreenReader::Number(const Engine::GameObject* object) {
    const std::string_view text = Text(object);
    int value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole label must be digits, with an optional minus: "12" gives 12, while "12/20" stops
    // at the slash and gives -1, as do an empty label and a number too large for int.
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

Engine::Scene* ScreenReader::LevelScene() {
    for (int i = 0; i < Engine::SceneManager::sceneCount(); ++i) {
        Engine::Scene* scene = Engine::SceneManager::GetSceneAt(i);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The first loaded match in scene order wins.
        if (scene->isLoaded() && scene->path().rfind(kLevelFolder, 0) == 0) return scene;
    }
    return nullptr;
}

std::vector<Engine::GameObject*> ScreenReader::BigObjects(const Engine::Scene& scene) {
    std::vector<Engine::GameObject*> out;
    BigObjects(scene, out);
    return out;
}

void ScreenReader::BigObjects(const Engine::Scene& scene, std::vector<Engine::GameObject*>& out) {
    // Cleared before the layer check, so an unknown layer leaves an empty list and not the
    // previous call's pointers.
    out.clear();
    const int layer = Engine::LayerMask::NameToLayer("BigObject");
    if (layer < 0) return;
    // Kept between calls: the autopilot looks every frame.
    thread_local std::vector<Engine::GameObject*> roots;
    scene.GetRootGameObjects(roots);
    for (Engine::GameObject* root : roots)
        CollectBigObjects(*root, layer, out);
}

Engine::GameObject* ScreenReader::Magnet() { return Engine::Objects::FindWithTag("Magnet"); }

glm::vec2 ScreenReader::ScreenSize() {
    return {static_cast<float>(Engine::Screen::width()), static_cast<float>(Engine::Screen::height())};
}

std::optional<glm::vec3> ScreenReader::ToScreen(const glm::vec3& world) {
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return std::nullopt;
    return camera->WorldToScreenPoint(world);
}

std::optional<glm::vec3> ScreenReader::InView(const glm::vec3& world) {
    auto screen = ToScreen(world);
    const glm::vec2 size = ScreenSize();
    // Depth is tested too, since a point behind the camera can still project to x and y inside the
    // screen. The screen's edges count as in view.
    if (!screen || screen->z <= 0.f || screen->x < 0.f || screen->y < 0.f || screen->x > size.x ||
        screen->y > size.y)
        return std::nullopt;
    return screen;
}

} // namespace App
