/*
 * Turns the state of a screen's choosers into the days and query texts it filters by, and builds
 * the rows of the account chooser. ChosenDateRange reads either the two pickers, through
 * PickerDay, or the year and period choosers, and then caps the last day; DayStartText and
 * DayEndText write the resulting days as text.
 */
#include "screens/framework/DateRangeChoice.h"

#include <cstdio>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "screens/framework/ControlInterfaces.h"

ChoiceDay PickerDay(const HDateControl* picker, bool rejectUnset) {
  ChoiceDay day;
  COleDateTime value;
  if (!picker || !picker->GetTime(value)) return day;
  const HDateTime date(value);
  if (date.GetYear() == 0 || date.GetMonth() == 0 || (rejectUnset && date.GetYear() == 65535)) return day;
  day = {date.GetYear(), date.GetMonth(), date.GetDay()};
  return day;
}

void ChosenDateRange(const HDataControl* rangeType, const HDateControl* fromPicker, const HDateControl* toPicker,
                     const HDataControl* yearChooser, const HDataControl* periodChooser, bool rejectUnset,
                     ChoiceDay& start, ChoiceDay& end) {
  // A missing range-type control counts as -1, so the year and period choosers decide.
  if ((rangeType ? rangeType->GetCurSel() : -1) == 0) {
    start = PickerDay(fromPicker, rejectUnset);
    end = PickerDay(toPicker, rejectUnset);
  } else {
    int startYear = RangeFirstYear(1), endYear = TaxYearForRange(1);
    const int yearItem = yearChooser ? yearChooser->GetCurSel() : -1;
    if (yearItem > 0) {
      HRow row;
      // The year is the row's last cell: a chooser's rows hold only the year
      // text, a list's rows a key before it.
      if (yearChooser->GetRow(yearItem, row) >= 0 && !row.empty()) startYear = endYear = StrToInt(row.back());
    }
    static const int kMonths[9][2] = {{1, 12}, {1, 3}, {4, 5}, {6, 8}, {9, 12}, {1, 3}, {1, 5}, {1, 8}, {1, 12}};
    const int period = periodChooser ? periodChooser->GetCurSel() : -1;
    if (period >= 0 && period <= 8) {
      start = {startYear, kMonths[period][0], 1};
      // Day 31 fits every row, because the end months are March, May, August and December. Item 3
      // of year 2023 gives 1 June to 31 August.
      end = {endYear, kMonths[period][1], 31};
    } else {
      start = {startYear, 1, 1};
      end = {endYear, 1, 1};
    }
  }
  const HDateTime today(RangeEndDate(1));
  // Year, month and day become one number that sorts by date: 31 December 2024 is 20241231, which
  // is above 20240615, so the end would move back to 15 June.
  const long long chosen = end.year * 10000LL + end.month * 100LL + end.day;
  const long long now = today.GetYear() * 10000LL + today.GetMonth() * 100LL + today.GetDay();
  if (end.year >= 0 && chosen > now) end = {today.GetYear(), today.GetMonth(), today.GetDay()};
}

// Month and day are not padded: 5 March 2024 gives "2024-3-5 00:00:00".
std::string DayStartText(const ChoiceDay& day) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d 00:00:00", day.year, day.month, day.day);
  return text;
}

std::string DayEndText(const ChoiceDay& day) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d 23:59:59", day.year, day.month, day.day);
  return text;
}

HTable AccountChoiceRows(size_t extraCells) {
  AccountsTable accounts;
  HTable rows;
  if (!accounts.HasSeveralReportCurrencies()) {
    for (HRow all : {HRow{"-1", "All"}, HRow{"-2", "All Taxable"}, HRow{"-3", "All Non-Taxable"}}) {
      all.resize(all.size() + extraCells);
      rows.push_back(all);
    }
  }
  DBQueryResult found;
  if (accounts.GetAccounts(found, "")) {
    for (const HRow& row : found) rows.push_back(row);
  }
  return rows;
}
