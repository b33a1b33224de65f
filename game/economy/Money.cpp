/*
 * Forwards money payouts to EventRunner, the same call a landed pickup makes.
 */
#include "game/economy/Money.h"

#include "game/core/EventRunner.h"

namespace Orvo::Managers::Currencies {

void PayMoney(int amount) { Events::EventRunner::EarnCurrency(MoneyCurrencyId, amount, false); }

} // namespace Orvo::Managers::Currencies
