#pragma once
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Text.h"
#include "game/ui/PanelManager.h"

namespace Orvo::Managers::Menu {

// The won level's panel: it plays the win jingle and counts the money the level earned up from
// nothing in `earningsText`, then offers the next level.
class WinPanel : public PanelManager {
public:
    void Initialize() override;
    void Appear(Events::EventArgs* eventArgs) override;
    void HandleNextLevel();

    // Money earned since the level started: every CurrencyEarned of the money, spending aside.
    int LevelEarnings() const { return levelEarnings; }
    // The amount the count shows now.
    int ShownEarnings() const { return shownEarnings; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void OnLevelStart(Events::EventArgs* args);
    void OnEarned(Events::EventArgs* args);
    void ShowEarnings(int amount);
    Engine::Routine CountUp();

    Engine::Ref<Engine::Text> earningsText;
    // Seconds the count takes.
    float countTime = 0.9f;
    int levelEarnings = 0;
    int shownEarnings = 0;
    Engine::RoutineHandle countRoutine;
};

} // namespace Orvo::Managers::Menu
