#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/economy/CurrencyManager.h"

// The spend raiser asks the currency registry first, so it is defined here with the registry
// rather than beside the other raisers in the base, which knows no currency.
namespace Orvo::Managers::Events {

bool EventRunner::SpendCurrency(int currencyId, int amount, bool incremental) {
    auto* registry = MainManager::Instance()->CurrencyManager();
    auto* currency = registry ? registry->GetCurrency(currencyId) : nullptr;
    if (!currency || currency->currencyAmount < amount) return false;
    CurrencyArgs args(currencyId, amount, incremental);
    MainManager::Instance()->EventManager()->InvokeEvent(EventTypes::CurrencySpent, &args);
    return true;
}

} // namespace Orvo::Managers::Events
