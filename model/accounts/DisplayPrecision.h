#pragma once
#include <string>

// How quantities and prices are shown on the screens and in their printouts.
// Amounts follow the screen precision (screens_precision); a quantity or a
// price is no amount: 0.035 shares are not 0.04. They are shown with the
// rounding precision of the preferences (default_precision: 6 with standard
// rounding, the screen precision with custom rounding), never with fewer
// decimals than the screen precision, at most 6, trailing zeros dropped.

// The decimals a quantity or a price is rounded to when shown (0..6).
int QuantityDecimals();
// A quantity: trailing zeros dropped ("100", "0.035", "8.19521").
std::string QuantityText(double value, bool grouping = true);
// A price: at least the screen precision's decimals, more where the price
// has them ("137.16", "10.00", "0.911"); grouped.
std::string PriceText(double value);
