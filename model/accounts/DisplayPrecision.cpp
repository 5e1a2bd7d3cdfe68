/*
 * Formats quantities and prices from the published precision settings, which are read afresh on
 * each call, so a newly loaded client's settings apply from the next call on.
 */
#include "model/accounts/DisplayPrecision.h"

#include <algorithm>

#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"

namespace {
int Clamped(int decimals, int unset) { return decimals >= 0 && decimals <= 6 ? decimals : unset; }
int ScreenDecimals() { return Clamped(g_nScreensPrecision, 2); }
}  // namespace

int QuantityDecimals() { return std::max(Clamped(g_nDefaultPrecision, 6), ScreenDecimals()); }

std::string QuantityText(double value, bool grouping) {
  return FormatNumber(value, grouping, QuantityDecimals(), true);
}

std::string PriceText(double value) {
  const int most = QuantityDecimals();
  std::string text = FormatAmount(value, most, false);
  // Trailing zeros beyond the screen precision go.
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  // With 2 screen decimals, "10.000000" has its point at 2, so keep is 5 and "10.00" remains,
  // while "0.911000" stops at "0.911".
  const size_t keep = point + 1 + static_cast<size_t>(ScreenDecimals());
  size_t end = text.size();
  while (end > keep && text[end - 1] == '0') --end;
  if (end == point + 1) --end;  // no decimals left: no point either
  text.erase(end);
  return text;
}
