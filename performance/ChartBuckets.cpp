/*
 * Splits a report range into consecutive periods and sums dated amounts into them, appending one
 * label and one sum per period to two parallel vectors. BuildPeriodBuckets may first narrow the
 * range, then picks a bucket function by range type, span or period value. The day, weekday, month
 * and year functions differ in the callbacks they hand to RunWalk, while BucketByHour has its own
 * loop because midnight is shown last. Both loops move a single cursor through the amounts, so
 * they depend on ascending dates. BuildMarketTimingLabels stands apart: it sums nothing and labels
 * one position per day.
 */
#include "performance/ChartBuckets.h"

#include <cmath>
#include <functional>

#include "core/EnumTypes.h"

namespace chart {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Whole days without the rounding to the second.
int TruncatedDays(const COleDateTime& from, const COleDateTime& to) {
  if (!from.IsValid() || !to.IsValid()) return 0;
  return static_cast<int>(std::trunc(to - from));
}

COleDateTime Make(int year, int month, int day, int hour, int minute, int second) {
  COleDateTime value;
  value.SetDateTime(year, month, day, hour, minute, second);  // invalid when out of range
  return value;
}

// Ignores the time of day, so a walk starting on 5 March at 15:00 still counts an amount dated 5
// March at 09:00: RunWalk asks holds before it compares the amount with the start.
bool SameDay(const COleDateTime& a, const COleDateTime& b) {
  return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

// The common walk: the bucket starts at the from date; for each bucket the
// cursor takes the amounts the bucket holds, then the bucket's label and sum
// are appended and the start moves on.
struct Walk {
  std::function<bool(const COleDateTime& start, const COleDateTime& date)> holds;
  std::function<std::string(const COleDateTime& start, std::size_t position)> label;
  // Must return a date later than start, or an invalid one to end the walk.
  std::function<COleDateTime(const COleDateTime& start)> next;
};

void RunWalk(const Walk& walk, const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
             std::vector<std::string>& labels, std::vector<double>& sums) {
  auto cursor = amounts.begin();
  COleDateTime start = from;
  std::size_t position = 0;
  while (start.IsValid() && to.IsValid() && start <= to) {
    double sum = 0.0;
    while (cursor != amounts.end()) {
      if (walk.holds(start, cursor->first)) {
        sum += cursor->second;
      } else if (!(cursor->first < start)) {
        // The cursor stays on this amount, so the next bucket tests it first.
        break;  // a later bucket's
      }
      // An amount before the bucket that no bucket holds is passed over, so
      // it cannot hold back the amounts after it.
      ++cursor;
    }
    labels.push_back(walk.label(start, position));
    sums.push_back(sum);
    ++position;
    const COleDateTime next = walk.next(start);
    // A step that does not move forward would never end.
    if (next.IsValid() && !(start < next)) break;
    // An invalid next is stored too; the loop condition then ends the walk.
    start = next;
  }
}

COleDateTime NextDay(const COleDateTime& start) {
  COleDateTime next = start;
  next.AddDays(1.0);
  return next;
}

}  // namespace

// Months count from 1 and the table from 0; the range check keeps the index inside the table.
const char* MonthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }
const char* WeekdayName(int dayOfWeek) { return dayOfWeek >= 1 && dayOfWeek <= 7 ? kWeekdays[dayOfWeek - 1] : ""; }

int SpanDays(const COleDateTime& from, const COleDateTime& to) {
  if (!from.IsValid() || !to.IsValid()) return 0;
  const double days = to - from;
  // Absorbs the small error of subtracting fractional days: 6.9999999 becomes about 7.0000057 and
  // cuts to 7 instead of 6. A range from midnight to 23:59:59 still gives 0, as it is a full
  // second short of a day.
  const double halfSecond = 0.5 / 86400.0;
  return static_cast<int>(std::trunc(days >= 0 ? days + halfSecond : days - halfSecond));
}

void BuildPeriodBuckets(int rangeType, int periodValue, const COleDateTime& rangeFrom, const COleDateTime& rangeTo,
                        const DatedAmounts& amounts, std::vector<std::string>& labels, std::vector<double>& sums) {
  COleDateTime from = rangeFrom, to = rangeTo;
  // A tax period over all years reaches back to the first year the program
  // knows: the chart keeps to the whole years that hold amounts, so that it
  // shows them by year or month rather than in runs of decades.
  if (rangeType == RangeTypeTaxPeriod && SpanDays(from, to) > 7700 && !amounts.empty() && from.IsValid() &&
      to.IsValid()) {
    // With amounts from March 2015 to November 2023 the range becomes 1 January 2015 to 31
    // December 2023, a span of 3286 days, which byLength shows by year. The first and last map
    // entries are enough because the map is sorted by date.
    const COleDateTime first = Make(amounts.begin()->first.GetYear(), 1, 1, 0, 0, 0);
    const COleDateTime last = Make(amounts.rbegin()->first.GetYear(), 12, 31, 23, 59, 59);
    if (first.IsValid() && first > from) from = first;
    if (last.IsValid() && last < to) to = last;
    // Happens when the amounts' years all lie before or all after the range; the range as given is
    // then used again.
    if (to < from) {
      from = rangeFrom;
      to = rangeTo;
    }
  }
  const int span = SpanDays(from, to);
  // Uses the span after any narrowing. The limits are tested in ascending order and the first that
  // fits wins, so moving one changes the cases below it. Without the short ranges even a 60-day
  // tax period is shown by month.
  auto byLength = [&](bool withShortRanges) {
    if (withShortRanges) {
      if (span <= 1) return BucketByDay(from, to, amounts, labels, sums);
      if (span <= 7) return BucketByWeekday(from, to, amounts, labels, sums);
      if (span <= 90) return BucketByDay(from, to, amounts, labels, sums);
    }
    if (span <= 1000) return BucketByMonth(from, to, amounts, labels, sums);
    if (span <= 7700) return BucketByYear(from, to, amounts, labels, sums);
    if (span <= 37000) return BucketByYears(from, to, amounts, labels, sums, 10);
    BucketByYears(from, to, amounts, labels, sums, 20);
  };
  switch (rangeType) {
    case RangeTypeCalendar:
      byLength(true);
      break;
    case RangeTypeTaxPeriod:
      byLength(false);
      break;
    case RangeTypeCalendarPeriod:
      // Here the period value alone decides and the span plays no part.
      switch (periodValue) {
        case PeriodValueDay:
          BucketByHour(from, to, amounts, labels, sums);
          break;
        case PeriodValueWeek:
          BucketByWeekday(from, to, amounts, labels, sums);
          break;
        case PeriodValueMonth:
          BucketByDay(from, to, amounts, labels, sums);
          break;
        case PeriodValueQuarter:
        case PeriodValueYear:
          BucketByMonth(from, to, amounts, labels, sums);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void BucketByHour(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                  std::vector<std::string>& labels, std::vector<double>& sums) {
  auto cursor = amounts.begin();
  // Midnight's sum is held back here because its bucket comes first in the walk but last in the
  // output.
  double midnight = 0.0;
  COleDateTime start = from;
  while (start.IsValid() && to.IsValid() && start <= to) {
    const int hour = start.GetHour();
    double sum = 0.0;
    while (cursor != amounts.end()) {
      // Matches the whole clock hour, so a walk starting at 09:30 also counts an amount at 09:10.
      // The following buckets start on the full hour.
      if (SameDay(start, cursor->first) && cursor->first.GetHour() == hour)
        sum += cursor->second;
      else if (!(cursor->first < start))
        break;
      ++cursor;
    }
    if (hour == 0) {
      midnight = sum;  // shown last, as "12am"
    } else {
      std::string label;
      if (hour < 12)
        label = std::to_string(hour) + "am";
      else if (hour == 12)
        label = "12pm";
      else
        label = std::to_string(hour - 12) + "pm";
      labels.push_back(label);
      sums.push_back(sum);
    }
    // Stops before hour 24 would be asked for, which also keeps the walk within one day.
    if (hour >= 23) break;
    start = Make(start.GetYear(), start.GetMonth(), start.GetDay(), hour + 1, 0, 0);
  }
  // Appended even when the loop never ran, so an invalid or reversed range still yields one "12am"
  // with 0.
  labels.push_back("12am");
  sums.push_back(midnight);
}

void BucketByDay(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                 std::vector<std::string>& labels, std::vector<double>& sums) {
  // Counts full days between the two ends: 1 January 00:00 to 31 January 23:59:59 gives 30, so the
  // 31 buckets are labelled "", "2", "", "4" and so on up to "30" and a last "".
  const bool everySecond = TruncatedDays(from, to) >= 20;
  Walk walk;
  walk.holds = [](const COleDateTime& start, const COleDateTime& date) { return SameDay(start, date); };
  walk.label = [everySecond](const COleDateTime& start, std::size_t position) {
    // The empty label is still appended, which keeps labels and sums the same length.
    if (everySecond && position % 2 == 0) return std::string();
    return std::to_string(start.GetDay());
  };
  walk.next = NextDay;
  RunWalk(walk, from, to, amounts, labels, sums);
}

void BucketByWeekday(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                     std::vector<std::string>& labels, std::vector<double>& sums) {
  Walk walk;
  walk.holds = [](const COleDateTime& start, const COleDateTime& date) { return SameDay(start, date); };
  walk.label = [](const COleDateTime& start, std::size_t) { return std::string(WeekdayName(start.GetDayOfWeek())); };
  // Steps by one day and keeps the start's time of day.
  walk.next = NextDay;
  RunWalk(walk, from, to, amounts, labels, sums);
}

void BucketByMonth(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                   std::vector<std::string>& labels, std::vector<double>& sums) {
  Walk walk;
  walk.holds = [](const COleDateTime& start, const COleDateTime& date) {
    return start.GetYear() == date.GetYear() && start.GetMonth() == date.GetMonth();
  };
  walk.label = [](const COleDateTime& start, std::size_t) { return std::string(MonthName(start.GetMonth())); };
  // Goes to the first of the next month, a day that exists in each month, whatever day the walk
  // began on: 31 January is followed by 1 February, where adding one to the month alone would ask
  // for 31 February.
  walk.next = [](const COleDateTime& start) {
    const int month = start.GetMonth();
    return month == 12 ? Make(start.GetYear() + 1, 1, 1, 0, 0, 0) : Make(start.GetYear(), month + 1, 1, 0, 0, 0);
  };
  RunWalk(walk, from, to, amounts, labels, sums);
}

void BucketByYear(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                  std::vector<std::string>& labels, std::vector<double>& sums) {
  Walk walk;
  walk.holds = [](const COleDateTime& start, const COleDateTime& date) { return start.GetYear() == date.GetYear(); };
  walk.label = [](const COleDateTime& start, std::size_t) { return std::to_string(start.GetYear()); };
  // Only the first bucket can begin inside a year; later ones start on 1 January.
  walk.next = [](const COleDateTime& start) { return Make(start.GetYear() + 1, 1, 1, 0, 0, 0); };
  RunWalk(walk, from, to, amounts, labels, sums);
}

void BucketByYears(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                   std::vector<std::string>& labels, std::vector<double>& sums, int years) {
  // A step of 0 or less would not move the start forward, and RunWalk would stop after one bucket.
  if (years < 1) years = 1;
  Walk walk;
  walk.holds = [years](const COleDateTime& start, const COleDateTime& date) {
    const int year = date.GetYear();
    // Both ends are included, so with 10 years the buckets 2000-2010 and 2010-2020 both hold 2010.
    // The cursor has already passed those amounts when the second one starts, so they are not
    // counted twice.
    return year >= start.GetYear() && year <= start.GetYear() + years;
  };
  walk.label = [years](const COleDateTime& start, std::size_t) {
    return std::to_string(start.GetYear()) + "-" + std::to_string(start.GetYear() + years);
  };
  walk.next = [years](const COleDateTime& start) { return Make(start.GetYear() + years, 1, 1, 0, 0, 0); };
  RunWalk(walk, from, to, amounts, labels, sums);
}

void BuildMarketTimingLabels(std::vector<std::string>& labels, std::size_t count, const COleDateTime& from,
                             const COleDateTime& to) {
  labels.assign(count, std::string());
  const int span = SpanDays(from, to);
  enum Unit { kWeekday, kDayOfMonth, kMonth, kYear };
  const Unit unit = span <= 7 ? kWeekday : span <= 90 ? kDayOfMonth : span <= 1000 ? kMonth : kYear;
  const bool everyFifth = span >= 45 && span <= 90;
  std::string previous;
  for (std::size_t i = 0; i < count; ++i) {
    // Tested before the label is worked out, so skipped positions leave previous alone. From 1
    // January with a span of 60, positions 0, 5 and 10 read "1", "6" and "11".
    if (everyFifth && i % 5 != 0) {
      labels[i] = " ";
      continue;
    }
    COleDateTime day = from;
    day.AddDays(static_cast<double>(i));
    std::string text;
    // An invalid day leaves the text empty, which also resets previous, so the next valid day is
    // labelled again.
    if (day.IsValid()) {
      switch (unit) {
        case kWeekday:
          text = WeekdayName(day.GetDayOfWeek());
          break;
        case kDayOfMonth:
          text = std::to_string(day.GetDay());
          break;
        case kMonth:
          text = MonthName(day.GetMonth());
          break;
        case kYear:
          text = std::to_string(day.GetYear());
          break;
      }
    }
    // Names a month or year just where it changes: from 30 January the labels run "Jan", "",
    // "Feb", "". Weekdays and days of the month differ from one day to the next, so there each
    // position visited gets its text.
    if (text != previous) {
      labels[i] = text;
      previous = text;
    }
  }
}

}  // namespace chart
