#pragma once
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Orvo::Managers::Menu {

// The wallet widget of one currency: the amount followed by the currency's sign, and its icon.
// The amount shown is the widget's own; it catches up with the amount held either at once or by
// counting over about half a second.
class CurrencyUI : public Engine::Component {
public:
    void Initialize(Engine::Sprite* currencyIcon, const std::string& currencySign, int currencyAmount);
    void SetCurrency(int nextAmount);
    void SetCurrencyIncremental(int nextAmount);

    int ShownAmount() const { return currencyAmount; }
    bool IsCounting() const;
    Engine::Text* AmountText() const { return currencyAmountText.Get(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Routine MoneyChangeRoutine(int nextAmount);
    void Play(const char* state);
    void ShowText(int amount);

    Engine::Ref<Engine::Text> currencyAmountText;
    Engine::Ref<Engine::Image> currencyImage;
    Engine::Ref<Engine::Animator> currencyAnimator;
    std::string currencySign;
    int currencyAmount = 0;
    Engine::RoutineHandle incrementRoutine;
};

} // namespace Orvo::Managers::Menu
