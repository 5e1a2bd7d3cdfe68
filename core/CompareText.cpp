#include "core/CompareText.h"

#include <cmath>

#include "core/HDateTime.h"
#include "core/TextConv.h"

bool CompareDateText(const std::string& a, const std::string& b, bool ascending) {
  HDateTime left(a), right(b);
  return ascending ? left < right : left > right;
}

bool CompareNumberText(const std::string& a, const std::string& b, bool ascending) {
  double left = StrToDouble(a), right = StrToDouble(b);
  // A text that reads as no number at all counts as 0.0.
  if (std::isnan(left)) left = 0.0;
  if (std::isnan(right)) right = 0.0;
  return ascending ? left < right : left > right;
}
