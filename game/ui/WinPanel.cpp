/*
 * Adds up the money earned in a level and, when the panel appears, counts it up on screen. Two
 * event listeners keep the sum: a level start zeroes it, and an earning in the money currency adds
 * to it. Appear starts a routine that reads that sum and redraws the text frame by frame, so the
 * listeners must be registered before the level starts.
 */
#include "game/ui/WinPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "game/core/EventArgs.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/economy/Money.h"
#include "game/presentation/AudioManager.h"

namespace Orvo::Managers::Menu {

using Events::EventListener;

void WinPanel::VisitFields(Engine::FieldVisitor& v) {
    PanelManager::VisitFields(v);
    v.Field("earningsText", earningsText);
    v.Field("countTime", countTime);
}

void WinPanel::Initialize() {
    PanelManager::Initialize();
    auto* bus = MainManager::Instance()->EventManager();
    bus->Register(EventTypes::LevelStart, EventListener::Of<&WinPanel::OnLevelStart>(this), false);
    bus->Register(EventTypes::CurrencyEarned, EventListener::Of<&WinPanel::OnEarned>(this), false);
}

void WinPanel::OnLevelStart(Events::EventArgs*) { levelEarnings = 0; }

void WinPanel::OnEarned(Events::EventArgs* args) {
    // The money is currency 0; other currencies have panels of their own.
    if (auto* money = dynamic_cast<Events::CurrencyArgs*>(args);
        money && money->currencyId == Currencies::MoneyCurrencyId)
        // The sum stops at the ends of the range, as the wallet does, rather than wrapping.
        levelEarnings = static_cast<int>(std::clamp<int64_t>(int64_t{levelEarnings} + money->changeAmount,
                                                             std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
}

void WinPanel::Appear(Events::EventArgs* eventArgs) {
    PanelManager::Appear(eventArgs);
    if (AudioManager* audio = MainManager::Instance()->AudioManager()) audio->PlayAudio(AudioID::Win);
    // A count left running from an earlier Appear would write to the same text as the new one.
    if (countRoutine) StopRoutine(countRoutine);
    ShowEarnings(0);
    countRoutine = StartRoutine(CountUp());
}

void WinPanel::ShowEarnings(int amount) {
    // Kept even when no text is assigned.
    shownEarnings = amount;
    if (earningsText) earningsText->text = "+" + std::to_string(amount);
}

Engine::Routine WinPanel::CountUp() {
    // Read once, so money arriving during the count does not move its end.
    const int target = levelEarnings;
    // With a countTime of zero or less the loop is skipped and the full sum shows at once.
    for (float t = 0; t < countTime; t += Engine::Time::deltaTime()) {
        // Eased out: quick at first, settling on the sum.
        const float x = countTime > 0 ? t / countTime : 1.f;
        // Halfway through, x = 0.5 gives 0.75, so a sum of 100 already shows 75.
        const float eased = 1.f - (1.f - x) * (1.f - x);
        ShowEarnings(std::min(target, static_cast<int>(std::lround(static_cast<float>(target) * eased))));
        co_await Engine::WaitForEndOfFrame{};
    }
    // The loop ends without drawing x = 1, so the exact sum is set here.
    ShowEarnings(target);
}

void WinPanel::HandleNextLevel() {
    Disappear();
    Events::EventRunner::LoadSceneStart(true);
}

} // namespace Orvo::Managers::Menu
