/*
 * Holds the latest trade's year in a process-wide atomic and checks chosen years against the
 * listed range.
 */
#include "core/YearLists.h"

#include <atomic>

#include "core/HDateTime.h"

namespace {
std::atomic<int> g_lastTradeYear{0};
}  // namespace

int LastTradeYear() { return g_lastTradeYear.load(); }

void SetLastTradeYear(int year) { g_lastTradeYear.store(year > 0 ? year : 0); }

std::vector<int> YearListYears() {
  std::vector<int> years;
  for (int year = FirstYear(), last = TaxYearForRange(1); year <= last; ++year) years.push_back(year);
  return years;
}

int YearOfLists(int year) {
  // The latest trade's year passes the same range check as any other.
  if (year == kYearNotChosen) year = LastTradeYear();
  return year >= FirstYear() && year <= TaxYearForRange(1) ? year : 0;
}
