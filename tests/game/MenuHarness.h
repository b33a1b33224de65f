#pragma once
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/FieldVisitor.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEventSystem.h"
#include "game/economy/CurrencyManager.h"
#include "game/presentation/SettingsManager.h"
#include "game/ui/MenuManager.h"
#include "tests/game/GameHarness.h"

// The game booted over the menu fixture (its manager scene carries the HUD canvas), with a finger
// that taps through the engine's input layer.
class MenuGame : public GameHarness {
public:
    // Extra fixture roots come before the menu fixture and shadow it.
    explicit MenuGame(std::string prefsPath = ":memory:", std::vector<std::string> roots = {})
        : GameHarness(WithMenuFixture(std::move(roots)), std::move(prefsPath)) {
        Engine::UiEventSystem::CancelAll();
    }
    ~MenuGame() { Engine::UiEventSystem::CancelAll(); }

    Orvo::Managers::MenuManager* Menu() const {
        return Engine::Objects::FindObjectOfType<Orvo::Managers::MenuManager>();
    }
    Orvo::Managers::CurrencyManager* Wallet() const {
        return Orvo::Managers::MainManager::Instance()->CurrencyManager();
    }
    int Money() const { return Wallet()->currencies[0].currencyAmount; }

    // A press and a release one frame apart at a screen point, played frame by frame.
    void TapAt(glm::vec2 screenPixel) {
        int64_t now = Engine::Time::frameCount();
        Engine::ScriptedInput script;
        script.Press(now + 1, screenPixel).Release(now + 2, screenPixel);
        Engine::InputSystem::Current()->SetScript(script);
        rt->RunFrames(3);
    }
    void Tap(const Engine::GameObject& target) { TapAt(ScreenCenter(target)); }
    static glm::vec2 ScreenCenter(const Engine::GameObject& target) {
        return target.GetComponent<Engine::RectTransform>()->ScreenRect().center();
    }

private:
    static std::vector<std::string> WithMenuFixture(std::vector<std::string> roots) {
        roots.push_back("Menus");
        return roots;
    }
};
