#include "game/economy/Currency.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"

namespace Orvo::Managers::Currencies {
namespace {
// Amounts are 32-bit; a long run of earnings must stop at the top rather than wrap to a debt.
int Saturate(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

void Currency::VisitFields(Engine::FieldVisitor& v) {
    v.Field("currencyImage", currencyImage);
    v.Field("currencySign", currencySign);
    v.Field("currencyAmount", currencyAmount);
    v.Field("resetOnLevelChange", resetOnLevelChange);
    v.Field("currencyId", currencyId);
}

std::string Currency::PrefKey() const { return "Currency" + std::to_string(currencyId); }

void Currency::Initialize(int cId) {
    if (resetOnLevelChange)
        MainManager::Instance()->EventManager()->Register(
            EventTypes::LevelLoaded, Events::EventListener::Of<&Currency::Reset>(this), false);
    currencyId = cId;
    // Money is earned and spent, never owed: a stored amount below zero comes from a damaged or
    // edited store and reads as none.
    Engine::Preferences::LimitInt(PrefKey(), 0, std::numeric_limits<int>::max());
    if (!resetOnLevelChange) currencyAmount = Engine::Preferences::GetInt(PrefKey(), 0);
}

void Currency::Reset(Events::EventArgs*) {
    Engine::Preferences::SetInt(PrefKey(), 0);
    currencyAmount = 0;
}

void Currency::Earn(int earningsAmount) {
    currencyAmount = Saturate(int64_t{currencyAmount} + earningsAmount);
    SetPlayerPref();
}

void Currency::Spend(int spentAmount) {
    currencyAmount = Saturate(int64_t{currencyAmount} - spentAmount);
    SetPlayerPref();
}

void Currency::SetPlayerPref() { Engine::Preferences::SetInt(PrefKey(), currencyAmount); }

} // namespace Orvo::Managers::Currencies
