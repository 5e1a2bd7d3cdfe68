/*
 * Orders cell texts for sorting: CompareCellText picks the date, number or byte-wise comparison by
 * column kind, and ColumnKindAt supplies that kind.
 */
#include "core/CompareText.h"

#include <cmath>

#include "core/HDateTime.h"
#include "core/HTable.h"
#include "core/TextConv.h"

bool CompareDateText(const std::string& a, const std::string& b, bool ascending) {
  HDateTime left(a), right(b);
  return ascending ? left < right : left > right;
}

bool CompareNumberText(const std::string& a, const std::string& b, bool ascending) {
  double left = StrToDouble(a), right = StrToDouble(b);
  // A text that reads as no number at all counts as 0.0.
  if (std::isnan(left)) left = 0.0;
  // Left as NaN, a value would rank equal to both 5 and 7 although 5 comes before 7, and a sort
  // needs equality to be consistent.
  if (std::isnan(right)) right = 0.0;
  return ascending ? left < right : left > right;
}

bool CompareCellText(const std::string& a, const std::string& b, int kind, bool ascending) {
  switch (kind) {
    case kSortDate: return CompareDateText(a, b, ascending);
    case kSortInteger:
    case kSortNumber:
    case kSortAmount: return CompareNumberText(a, b, ascending);
    // Byte order puts "10" before "9" and "Z" before "a".
    case kSortText: return ascending ? a < b : a > b;
    default: return false;
  }
}

int ColumnKindAt(const std::vector<int>& kinds, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= kinds.size()) return kSortText;
  return kinds[static_cast<std::size_t>(column)];
}
