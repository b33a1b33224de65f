#include "game/gameplay/BigObjectPayout.h"

#include <gtest/gtest.h>

namespace {

using Orvo::Tidewick::BigObjectIconCount;
using Orvo::Tidewick::BigObjectPayout;

// A big object of value V pays (V / 10)^2 as V / 10 icons of V / 10 each; integer division, so
// the value's last digit is never paid, and a value under 10 pays nothing at all.
TEST(BigObjectPayout, PaysTheSquareOfATenthOfTheValue) {
    const struct {
        int value, icons, payout;
    } cases[] = {{0, 0, 0}, {9, 0, 0}, {10, 1, 1}, {19, 1, 1}, {25, 2, 4}, {100, 10, 100}, {-20, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(BigObjectIconCount(c.value), c.icons) << "value " << c.value;
        EXPECT_EQ(BigObjectPayout(c.value), c.payout) << "value " << c.value;
        EXPECT_EQ(BigObjectIconCount(c.value) * BigObjectIconCount(c.value), BigObjectPayout(c.value));
    }
}

} // namespace
