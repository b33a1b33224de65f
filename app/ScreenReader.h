#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Engine {
class GameObject;
class Scene;
class Button;
} // namespace Engine

namespace App {

// What a player can read off the screen and the world, and nothing more: HUD panels that show,
// labels, where a button is under the finger, objects through the camera. The autopilot and its
// report see the game only through this, so they never call into the game's own code.
class ScreenReader {
public:
    // A HUD object by its path under the HUD canvas ("GamePanel/StartPrompt"); null when absent.
    static Engine::GameObject* Hud(const std::string& path);
    // Active and fully faded in (every canvas group above it at full opacity).
    static bool Shown(const Engine::GameObject* object);
    // Dimmed by a canvas group: how an upgrade the player cannot afford looks.
    static float Opacity(const Engine::GameObject* object);
    // The centre of the object's rectangle, when a finger there would press that object's own
    // button: nothing lies over it and the button takes presses.
    static std::optional<glm::vec2> PressPoint(const Engine::GameObject* object);
    // Whether a finger at `point` would press the button on `object` (or on one of its parents).
    static bool Presses(glm::vec2 point, const Engine::GameObject* object);
    static bool OverUi(glm::vec2 point);
    // The text of a label, or its number (-1 when it shows none). Text reads it in place, valid
    // until the label changes.
    static std::string Label(const Engine::GameObject* object);
    static std::string_view Text(const Engine::GameObject* object);
    static int Number(const Engine::GameObject* object);

    // The level scene that is loaded, if any: one of the catalogue's scenes.
    static Engine::Scene* LevelScene();
    // The big objects still in the water of `scene`: active objects on the "BigObject" layer.
    static std::vector<Engine::GameObject*> BigObjects(const Engine::Scene& scene);
    // The same, written over `out`, whose room is kept.
    static void BigObjects(const Engine::Scene& scene, std::vector<Engine::GameObject*>& out);
    // The magnet (the object tagged "Magnet").
    static Engine::GameObject* Magnet();
    // Screen pixels of a world point through the main camera, when it lies in view.
    static std::optional<glm::vec3> InView(const glm::vec3& world);
    static std::optional<glm::vec3> ToScreen(const glm::vec3& world);
    static glm::vec2 ScreenSize();
};

} // namespace App
