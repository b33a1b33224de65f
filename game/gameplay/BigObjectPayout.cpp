/*
 * Turns a big object's value into icons and money: 57 gives 5 icons and pays 25.
 */
#include "game/gameplay/BigObjectPayout.h"

#include <algorithm>

namespace Orvo::Tidewick {

int BigObjectIconCount(int dollarValue) { return std::max(0, dollarValue / 10); }

int BigObjectPayout(int dollarValue) {
    const int icons = BigObjectIconCount(dollarValue);
    return icons * icons;
}

} // namespace Orvo::Tidewick
