#pragma once
#include <set>
#include <string>

#include "core/HDateTime.h"

class HTranItem;
class HDataControl;

// Whether a transaction item belongs to a screen's choice: its account
// (HNameFilter) or its trade date (HPeriodFilter).
class HItemFilter {
 public:
  virtual bool Matches(const HTranItem* item) const = 0;
  virtual bool MatchesItem(const HTranItem& item) const = 0;
  virtual ~HItemFilter() = default;
};

// Matches an item's account id text. The screens set matchAll for "All" and
// the account otherwise.
class HNameFilter : public HItemFilter {
 public:
  // Every item when matchAll is set; otherwise exactly the items whose
  // account id text equals name (a null item matches only with matchAll).
  bool Matches(const HTranItem* item) const override;
  bool MatchesItem(const HTranItem& item) const override;

  std::string name;
  bool matchAll = false;
};

// Matches an item's trade date against a calendar range (date-range mode) or
// a year and tax period (PeriodType). Nothing after today is ever accepted.
class HPeriodFilter : public HItemFilter {
 public:
  HPeriodFilter() = default;
  bool Matches(const HTranItem* item) const override { return Accepts(item, false); }
  bool MatchesItem(const HTranItem& item) const override { return AcceptsItem(item, false); }

  // The test, with the range kind 2 for tax, else 1 (both alike today): a
  // date after today 23:59:59 is refused; in date-range mode the date must lie
  // from fromDate to toDate; otherwise its year must be the year (any year
  // from the first range year to the current one for year 0) and its month
  // within the tax period.
  virtual bool AcceptsDate(PackedTime date, bool tax) const;
  // False for a null item.
  virtual bool Accepts(const HTranItem* item, bool tax) const;
  virtual bool AcceptsItem(const HTranItem& item, bool tax) const;

  void SetDateRangeMode(bool on) { dateRangeMode = on; }
  // A year after the current one is stored as the current one.
  void SetYear(int year);
  // The months of the period (a value above 8 leaves them); in the current
  // year the last month is cut to the current month.
  void SetPeriod(int period);
  void SetFrom(int year, int month, int day);
  void SetTo(int year, int month, int day, int hour, int minute, int second);

  // -1, 0 or 1 as the item's trade date lies before, at or after the period's
  // start: fromDate in date-range mode, else day 1 of the first month of the
  // year (the first range year for year 0) at fromDate's time of day.
  int CompareWithStart(const HTranItem& item) const;
  // The same for the period's end: toDate in date-range mode; else day 31 of
  // the last month of the year at toDate's time of day, but never later than
  // now; for year 0 now.
  int CompareWithEnd(const HTranItem& item) const;

  HDateTime fromDate;
  HDateTime toDate;
  int year = 0;
  int fromMonth = 1;
  int toMonth = 12;
  bool dateRangeMode = false;
};

// The tax periods that cannot be chosen for an entry of the year chooser
// ("All" first, then the years up to the current one, which is lastIndex),
// added to out: for "All" every period but "All"; for the current year "All"
// and the periods that have not begun yet; for a past year none.
void GetBlockedPeriods(int yearIndex, int lastIndex, std::set<int>& out, bool tax);

// Recomputes the periods the period chooser does not offer for the year
// chooser's current entry (nothing when no year is selected), hands them to
// the chooser, and moves a selected period that became blocked to 5
// ("1/1 - 3/31") in the current year, else to 0 ("All").
void FillPeriodChoices(HDataControl* yearChooser, HDataControl* periodChooser, std::set<int>& blocked, bool tax);

// After one end of a date range moved: when the two are inverted the other
// end takes the moved end's day at 00:00:00; true when it did.
bool KeepRangeInOrder(COleDateTime& from, COleDateTime& to, bool fromMoved);

// What the user is told when KeepRangeInOrder moved the other end: "From is
// after To, so To moved to 3/15/2026 with it." (or To before From, so From
// moved), with the day the other end took.
std::string RangeFollowedNote(bool fromMoved, const COleDateTime& day);
