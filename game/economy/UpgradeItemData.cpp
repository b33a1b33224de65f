#include "game/economy/UpgradeItemData.h"

#include <algorithm>
#include <cmath>

#include "engine/files/FieldVisitor.h"
#include "engine/haptics/HapticTypes.h"
#include "engine/prefs/Preferences.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/economy/CurrencyManager.h"
#include "game/economy/Money.h"
#include "game/presentation/HapticController.h"

namespace Orvo::GameMechanics::IncrementalIdle {

using Engine::Preferences;

namespace {
// The largest float below 2^31: a price up to it truncates to an int price without overflow, and
// no amount of money the game can hold buys past it.
constexpr float kMaxPrice = 2147483520.f;
} // namespace

void UpgradeItemData::VisitFields(Engine::FieldVisitor& v) {
    v.Field("name", name);
    v.Field("value", value);
    v.Field("valueCurve", valueCurve);
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    v.Field("currentLevel", currentLevel);
    v.Field("maxLevel", maxLevel);
    v.Field("startPrice", startPrice);
    v.Field("costPerUpdate", costPerUpdate);
    v.Field("coefficient", coefficient);
    v.Field("fixedNumber", fixedNumber);
}

float UpgradeItemData::Progression() const {
    if (maxLevel == 0) return 0;
    return std::clamp(static_cast<float>(currentLevel) / static_cast<float>(maxLevel), 0.f, 1.f);
}

float UpgradeItemData::ValueAt(int level) const {
    // A track without levels stays at its first value instead of reading the curve at NaN.
    float t = maxLevel > 0 ? static_cast<float>(level) / static_cast<float>(maxLevel) : 0.f;
    float b = std::clamp(valueCurve.Evaluate(t), 0.f, 1.f);
    return minValue + (maxValue - minValue) * b;
}

float UpgradeItemData::PriceStep(int level) const {
    float s = ((costPerUpdate * coefficient) * static_cast<float>(level)) / fixedNumber;
    // Ties go to the even integer (7.5 gives 8, 22.5 gives 22): the rounding the price table was
    // tuned with.
    return static_cast<float>(std::nearbyint(static_cast<double>(s)));
}

int UpgradeItemData::MoneyHeld() {
    auto* registry = Managers::MainManager::Instance()->CurrencyManager();
    auto* money = registry ? registry->GetCurrency(Managers::Currencies::MoneyCurrencyId) : nullptr;
    return money ? money->currencyAmount : 0;
}

void UpgradeItemData::Initialize() {
    // A stored level past the track's top or a price no int holds (NaN, 1e308, 3e9) can only come
    // from a damaged or edited store; it reads as never bought rather than as a free upgrade.
    Preferences::LimitInt(LevelKey(), 0, std::max(maxLevel, 0));
    Preferences::LimitFloat(PriceKey(), 0.f, kMaxPrice);
    currentLevel = Preferences::GetInt(LevelKey(), 0);
    currentPrice = Preferences::GetFloat(PriceKey(), startPrice);
    value = ValueAt(currentLevel);
}

bool UpgradeItemData::Upgrade() {
    if (currentLevel >= maxLevel) return false;
    int held = MoneyHeld();
    if (currentPrice > static_cast<float>(held)) return false;
    Managers::Events::EventRunner::SpendCurrency(Managers::Currencies::MoneyCurrencyId, CurrentPrice(),
                                                 false);
    ++currentLevel;
    Preferences::SetInt(LevelKey(), currentLevel);
    value = ValueAt(currentLevel);
    currentPrice = std::min(currentPrice + PriceStep(currentLevel), kMaxPrice);
    Preferences::SetFloat(PriceKey(), currentPrice);
    Utility::HapticController::Instance()->Vibrate(Engine::HapticTypes::Success);
    if (OnLevelUp.HasSubscribers()) OnLevelUp.Invoke();
    return true;
}

void UpgradeItemData::ResetData() {
    Preferences::SetInt(LevelKey(), 0);
    Preferences::SetFloat(PriceKey(), startPrice);
}

void UpgradeItemData::SetLevel() { Preferences::SetInt(LevelKey(), currentLevel); }

} // namespace Orvo::GameMechanics::IncrementalIdle
