#include "screens/edit/AmountText.h"

#include <cstddef>

#include "core/TextConv.h"

bool AmountReadsAsShown(const std::string& text) {
  // A double holds this many decimal digits exactly: a longer number would be
  // stored as another one.
  constexpr std::size_t kMaxSignificantDigits = 15;
  std::size_t group = 0, significant = 0;
  bool grouped = false, point = false, digit = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      if (!point) ++group;
      if (significant > 0 || c != '0') ++significant;
    } else if (c == '-') {
      if (i != 0) return false;
    } else if (c == '.') {
      if (point || (grouped && group != 3)) return false;
      point = true;
    } else if (c == ',') {
      if (point || !digit || group == 0 || group > 3 || (grouped && group != 3)) return false;
      grouped = true;
      group = 0;
    } else {
      return false;
    }
  }
  if (grouped && !point && group != 3) return false;
  if (!digit && !text.empty()) return false;
  return significant <= kMaxSignificantDigits;
}

std::string AmountRangeText(double low, double high) {
  return "It takes " + FormatNumber(low, true, 6, true) + " to " + FormatNumber(high, true, 6, true) + ".";
}

std::string WithAmountRange(const std::string& message, double low, double high) {
  const bool stopped = !message.empty() && message.back() == '.';
  return message + (stopped ? " " : ". ") + AmountRangeText(low, high);
}
