/*
 * Decides whether a transaction item fits a chosen account or period, and keeps the period and
 * date controls consistent with today's date. The setters of HPeriodFilter store either a date
 * range or a year with a span of months, and AcceptsDate tests a trade date against whichever mode
 * is on. SetYear belongs before SetPeriod, which reads the year to cut the last month. The free
 * functions at the end work out which periods a year blocks and repair an inverted date range.
 */
#include "screens/framework/PeriodFilter.h"
#include "core/TextConv.h"

#include "model/transactions/HTranItem.h"
#include "screens/framework/ControlInterfaces.h"

namespace {

int Compare(PackedTime a, PackedTime b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Today at 23:59:59 by the range end of the kind.
PackedTime EndOfToday(int kind) {
  HDateTime now(RangeEndDate(kind));
  // Only the day is taken from the range end, so a trade dated later today still passes.
  return HDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 23, 59, 59).GetValue();
}

struct PeriodMonths {
  int from;
  int to;
};
// Indexed by period number, both months inclusive. Entry 0 is the whole year, 1 to 4 are
// consecutive spans, and 5 to 8 run from January to the end of spans 1 to 4.
const PeriodMonths kPeriods[] = {{1, 12}, {1, 3}, {4, 5}, {6, 8}, {9, 12}, {1, 3}, {1, 5}, {1, 8}, {1, 12}};

}  // namespace

bool HNameFilter::Matches(const HTranItem* item) const {
  // Tested before the pointer, so a null item matches when matchAll is set.
  if (matchAll) return true;
  return item && item->m_strAcctId == name;
}

bool HNameFilter::MatchesItem(const HTranItem& item) const { return matchAll || item.m_strAcctId == name; }

bool HPeriodFilter::AcceptsDate(PackedTime date, bool tax) const {
  const int kind = tax ? 2 : 1;
  // Comes before the mode test, so a toDate in the future cannot let later trades in.
  if (date > EndOfToday(kind)) return false;
  if (dateRangeMode) return fromDate.GetValue() <= date && date <= toDate.GetValue();
  const HDateTime when(date);
  if (year == 0) {
    if (when.GetYear() < RangeFirstYear(kind) || when.GetYear() > TaxYearForRange(kind)) return false;
  } else if (when.GetYear() != year) {
    return false;
  }
  return when.GetMonth() >= fromMonth && when.GetMonth() <= toMonth;
}

bool HPeriodFilter::Accepts(const HTranItem* item, bool tax) const { return item && AcceptsDate(item->m_TradeDate, tax); }

bool HPeriodFilter::AcceptsItem(const HTranItem& item, bool tax) const { return AcceptsDate(item.m_TradeDate, tax); }

void HPeriodFilter::SetYear(int newYear) {
  const int current = TaxYearForRange(1);
  year = newYear > current ? current : newYear;
}

void HPeriodFilter::SetPeriod(int period) {
  if (period < 0 || period > 8) return;
  fromMonth = kPeriods[period].from;
  toMonth = kPeriods[period].to;
  const HDateTime now(RangeEndDate(1));
  // In May of the current year, period 0 becomes months 1 to 5. The cut is made only here, so a
  // later SetYear does not bring the full span back.
  if (year >= now.GetYear() && toMonth > now.GetMonth()) toMonth = now.GetMonth();
}

void HPeriodFilter::SetFrom(int y, int month, int day) { fromDate.Set(y, month, day, 0, 0, 0); }

void HPeriodFilter::SetTo(int y, int month, int day, int hour, int minute, int second) {
  toDate.Set(y, month, day, hour, minute, second);
}

int HPeriodFilter::CompareWithStart(const HTranItem& item) const {
  if (dateRangeMode) return Compare(item.m_TradeDate, fromDate.GetValue());
  // Uses fromDate's time of day even outside date-range mode; after SetFrom that is midnight.
  const HDateTime start(year ? year : RangeFirstYear(1), fromMonth, 1, fromDate.GetHour(), fromDate.GetMinute(),
                        fromDate.GetSecond());
  return Compare(item.m_TradeDate, start.GetValue());
}

int HPeriodFilter::CompareWithEnd(const HTranItem& item) const {
  if (dateRangeMode) return Compare(item.m_TradeDate, toDate.GetValue());
  const PackedTime now = RangeEndDate(2);
  PackedTime end = now;
  if (year != 0) {
    // Day 31 ends every month, as packed dates compare field by field.
    end = HDateTime(year, toMonth, 31, toDate.GetHour(), toDate.GetMinute(), toDate.GetSecond()).GetValue();
    // In the current year the period's last day may still lie ahead, so the end is held at the
    // range end.
    if (end > now) end = now;
  }
  return Compare(item.m_TradeDate, end);
}

void GetBlockedPeriods(int yearIndex, int lastIndex, std::set<int>& out, bool tax) {
  if (yearIndex == 0) {
    for (int period = 1; period <= 8; ++period) out.insert(period);
    return;
  }
  if (yearIndex != lastIndex) return;
  out.insert(0);
  const HDateTime now(RangeEndDate(tax ? 2 : 1));
  const int y = now.GetYear();
  const PackedTime today = now.GetValue();
  // Each pair is a span and the running total that ends with it. In May the first two tests hold
  // and the third does not, which blocks 0, 3, 4, 7 and 8 and leaves 1, 2, 5 and 6.
  if (today < HDateTime(y, 9, 1).GetValue()) out.insert({4, 8});
  if (today < HDateTime(y, 6, 1).GetValue()) out.insert({3, 7});
  if (today < HDateTime(y, 4, 1).GetValue()) out.insert({2, 6});
}

void FillPeriodChoices(HDataControl* yearChooser, HDataControl* periodChooser, std::set<int>& blocked, bool tax) {
  blocked.clear();
  if (!yearChooser || !periodChooser) return;
  // Read before the blocked set is handed over, since a list may drop a selected item once it is
  // disabled, as HListRows does.
  const int period = periodChooser->GetCurSel();
  const int yearIndex = yearChooser->GetCurSel();
  if (yearIndex < 0) return;
  const int lastIndex = yearChooser->GetCount() - 1;
  GetBlockedPeriods(yearIndex, lastIndex, blocked, tax);
  periodChooser->SetDisabledRows(blocked);
  // GetBlockedPeriods adds 5 only for "All" and 0 only for the last year.
  if (blocked.count(period)) periodChooser->SetCurSel(yearIndex == lastIndex ? 5 : 0);
}

std::string RangeFollowedNote(bool fromMoved, const COleDateTime& day) {
  // Written as every date of the program: MM/DD/YYYY.
  const std::string shown = DateToText(HDateTime(day.GetYear(), day.GetMonth(), day.GetDay()));
  return fromMoved ? "From is after To, so To moved to " + shown + " with it."
                   : "To is before From, so From moved to " + shown + " with it.";
}

bool KeepRangeInOrder(COleDateTime& from, COleDateTime& to, bool fromMoved) {
  // Equal ends count as in order and nothing moves. If From moves to 3/15/2026 while To is
  // 3/10/2026, To becomes 3/15/2026 at midnight.
  if (!(to < from)) return false;
  const COleDateTime& moved = fromMoved ? from : to;
  (fromMoved ? to : from) = COleDateTime(moved.GetYear(), moved.GetMonth(), moved.GetDay(), 0, 0, 0);
  return true;
}
