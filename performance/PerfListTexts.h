#pragma once
// The number texts of the Performance screen's lists, at the screen
// precision (decimals).
#include <cmath>
#include <string>

#include "core/TextConv.h"
#include "screens/framework/ControlInterfaces.h"

namespace perftext {

// A quantity: grouped, trailing zeros trimmed.
inline std::string Quantity(double value, int decimals) { return FormatNumber(value, true, decimals, true); }
// An amount or a price: grouped, every decimal shown.
inline std::string Amount(double value, int decimals) { return FormatAmount(value, decimals, false); }
// A percentage: not grouped, trimmed, followed by "%".
inline std::string Percent(double value, int decimals) { return FormatNumber(value, false, decimals, true) + "%"; }
// A ratio: grouped and trimmed; "0" for a quotient that is no finite number
// (a division by a risk of 0).
inline std::string Ratio(double value, int decimals) {
  return std::isfinite(value) ? FormatNumber(value, true, decimals, true) : std::string("0");
}

// Writes the text into the static, when the view has one.
inline void Put(ITextControl* control, const std::string& text) {
  if (control) control->SetText(text);
}

}  // namespace perftext
