#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/OleDateTime.h"

// The periods of the Performance screen's bar charts and the axis labels of
// its market-timing chart. Amounts dated inside a report range are summed
// per hour, day, month, year or run of years, and every period gets one label
// and one sum, in time order.
namespace chart {

using platform::COleDateTime;

// Amounts by date-time, ascending; several may share one date-time.
using DatedAmounts = std::multimap<COleDateTime, double>;

// The whole days from one date-time to another, rounded to the nearest
// second first (half a second away from zero), then cut toward zero; 0 when
// either is not valid.
int SpanDays(const COleDateTime& from, const COleDateTime& to);

// Chooses the walk by the range type (a RangeType / RangeTypeChart value: 0
// from and to dates, 1 year and tax period, 2 from date and period), the span
// of the range and, for range type 2, the period value (a PeriodValue), and
// runs it. Labels and sums are appended to, not cleared. Any other range type
// or period value appends nothing.
void BuildPeriodBuckets(int rangeType, int periodValue, const COleDateTime& from, const COleDateTime& to,
                        const DatedAmounts& amounts, std::vector<std::string>& labels, std::vector<double>& sums);

// The walks. Each starts its first bucket at the from date and goes on while
// the bucket start is a valid date on or before the to date; a cursor goes
// through the amounts once, so an amount counts in the first bucket that
// holds it. Every bucket appends one label and its sum (0 when empty).
// Amounts dated before the from date (or before a bucket that does not hold
// them) are passed over uncounted; amounts after the to date stay uncounted.

// One bucket per hour of the from date's day, from its hour to 11 p.m.
// ("1am" .. "11am", "12pm", "1pm" .. "11pm"); midnight's bucket is appended
// last as "12am", with 0 when the walk began after midnight.
void BucketByHour(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                  std::vector<std::string>& labels, std::vector<double>& sums);
// One bucket per calendar day, labelled with the day of the month; over
// ranges of 20 days or more only every second bucket (positions 1, 3, ...)
// carries its day, the others an empty label.
void BucketByDay(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                 std::vector<std::string>& labels, std::vector<double>& sums);
// One bucket per calendar day, labelled "Sun" .. "Sat".
void BucketByWeekday(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                     std::vector<std::string>& labels, std::vector<double>& sums);
// One bucket per calendar month, labelled "Jan" .. "Dec" (no year).
void BucketByMonth(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                   std::vector<std::string>& labels, std::vector<double>& sums);
// One bucket per year, labelled with the year.
void BucketByYear(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                  std::vector<std::string>& labels, std::vector<double>& sums);
// Buckets of the given number of years, labelled "Y-Y+w"; a bucket takes the
// years Y to Y + w, so the boundary year counts in the earlier bucket.
void BucketByYears(const COleDateTime& from, const COleDateTime& to, const DatedAmounts& amounts,
                   std::vector<std::string>& labels, std::vector<double>& sums, int years);

// The x-axis labels of the market-timing chart, one per price: labels is
// replaced by count labels, and position i is labelled for the calendar day from + i.
// By the span of the range: up to 7 days the weekday name, up to 90 the day
// of the month (from 45 days on only every fifth position, the others " "),
// up to 1000 the month name, beyond that the year; a month or year is named
// only at its first position, the others stay empty.
void BuildMarketTimingLabels(std::vector<std::string>& labels, std::size_t count, const COleDateTime& from,
                             const COleDateTime& to);

// "Jan" .. "Dec" for 1 .. 12 and "Sun" .. "Sat" for 1 .. 7 (COleDateTime's
// day of the week); "" for anything else.
const char* MonthName(int month);
const char* WeekdayName(int dayOfWeek);

}  // namespace chart
