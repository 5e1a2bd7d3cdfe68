/*
 * Builds the sentence that names a field's range and appends it to a refusal, adding a period only
 * where none stands.
 */
#include "screens/edit/AmountText.h"

#include "core/TextConv.h"

std::string AmountRangeText(double low, double high) {
  return "It takes " + FormatNumber(low, true, 6, true) + " to " + FormatNumber(high, true, 6, true) + ".";
}

std::string WithAmountRange(const std::string& message, double low, double high) {
  const bool stopped = !message.empty() && message.back() == '.';
  return message + (stopped ? " " : ". ") + AmountRangeText(low, high);
}
