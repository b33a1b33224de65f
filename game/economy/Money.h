#pragma once

namespace Orvo::Managers::Currencies {

// Entry 0 of the currency registry is the money everywhere in the game.
inline constexpr int MoneyCurrencyId = 0;

// Credits `amount` of money at once, without any flight to the wallet. Every payout ends here:
// a coin icon that lands, one sent off again before it landed, and a payout with no icon or no
// launcher to fly it, so no part of a payout is lost on the way.
void PayMoney(int amount);

} // namespace Orvo::Managers::Currencies
