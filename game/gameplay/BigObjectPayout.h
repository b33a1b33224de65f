#pragma once

namespace Orvo::Tidewick {

// A big object of value V is paid as V / 10 coin icons (integer division), each worth V / 10.
int BigObjectIconCount(int dollarValue);

// What a big object of value V pays in all: (V / 10)^2. A value under 10 (or below zero) pays
// nothing.
int BigObjectPayout(int dollarValue);

} // namespace Orvo::Tidewick
