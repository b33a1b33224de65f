#include "game/ui/CurrencyUI.h"

#include "engine/core/Time.h"
#include "engine/files/FieldVisitor.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"

namespace Orvo::Managers::Menu {

void CurrencyUI::VisitFields(Engine::FieldVisitor& v) {
    v.Field("currencyAmountText", currencyAmountText);
    v.Field("currencyImage", currencyImage);
    v.Field("currencyAnimator", currencyAnimator);
    v.Field("currencySign", currencySign);
    v.Field("currencyAmount", currencyAmount);
}

void CurrencyUI::Initialize(Engine::Sprite* currencyIcon, const std::string& sign, int amount) {
    if (currencyImage) currencyImage->sprite = Engine::Ref<Engine::Sprite>(currencyIcon);
    currencySign = sign;
    SetCurrency(amount);
}

void CurrencyUI::Play(const char* state) {
    if (currencyAnimator && currencyAnimator->controller) currencyAnimator->Play(state);
}

void CurrencyUI::ShowText(int amount) {
    if (currencyAmountText) currencyAmountText->text = std::to_string(amount) + currencySign;
}

void CurrencyUI::SetCurrency(int nextAmount) {
    if (currencyAmount < nextAmount)
        Play("Earn");
    else if (currencyAmount > nextAmount)
        Play("Spend");
    currencyAmount = nextAmount;
    ShowText(nextAmount);
}

bool CurrencyUI::IsCounting() const {
    return incrementRoutine && Engine::Runtime::Current().Routines().IsRunning(incrementRoutine);
}

void CurrencyUI::SetCurrencyIncremental(int nextAmount) {
    if (incrementRoutine) StopRoutine(incrementRoutine);
    incrementRoutine = {};
    Play("Earn");
    // A hidden wallet cannot count; it still has to end up showing the right amount.
    if (!gameObject().activeInHierarchy()) {
        SetCurrency(nextAmount);
        return;
    }
    incrementRoutine = StartRoutine(MoneyChangeRoutine(nextAmount));
}

Engine::Routine CurrencyUI::MoneyChangeRoutine(int nextAmount) {
    // Each step closes a growing share of what is left of the gap, so the count starts slowly and
    // lands fast, in about half a second whatever the size of the change.
    float t = 0;
    while (t < 1) {
        currencyAmount = static_cast<int>(static_cast<float>(currencyAmount) +
                                          static_cast<float>(nextAmount - currencyAmount) * t);
        ShowText(currencyAmount);
        t += 2 * Engine::Time::deltaTime();
        co_await Engine::NextFrame{};
    }
    Play("Empty");
    SetCurrency(nextAmount);
}

} // namespace Orvo::Managers::Menu
