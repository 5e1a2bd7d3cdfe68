#include "core/HTermGroups.h"

#include <cstdint>
#include <tuple>

#include "core/EnumTypes.h"

namespace {

// A calendar day by its fields, compared field by field.
struct CalendarDay {
  long long year;
  int month;
  int day;

  bool operator<(const CalendarDay& other) const {
    return std::tie(year, month, day) < std::tie(other.year, other.month, other.day);
  }
};

// The calendar day of a packed date-time, read from its fields as
// HDateTime::GetYear, GetMonth and GetDay read them.
CalendarDay DayOf(PackedTime value) {
  const auto v = static_cast<std::uint64_t>(value);
  return {static_cast<long long>(v >> 48 & 0xFFFF), static_cast<int>(v >> 40 & 0xFF), static_cast<int>(v >> 32 & 0xFF)};
}

// The day after the given one.
CalendarDay NextDay(CalendarDay date) {
  if (date.day + 1 > HDateTime::DaysInMonth(date.month, static_cast<int>(date.year))) {
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      ++date.year;
    }
  } else {
    ++date.day;
  }
  return date;
}

// The same day the given number of years later; 29 February becomes 1 March
// in a year without it.
CalendarDay YearsLater(CalendarDay date, int years) {
  date.year += years;
  if (date.month == 2 && date.day == 29 && !HDateTime::IsLeapYear(static_cast<int>(date.year))) {
    date.month = 3;
    date.day = 1;
  }
  return date;
}

}  // namespace

int HoldingPeriodClass(const HDateTime& open, const HDateTime& close) {
  return HoldingPeriodClass(open.GetValue(), close.GetValue());
}

int HoldingPeriodClass(PackedTime open, PackedTime close) {
  if (close < open) return HeldTypeShortTerm;
  const CalendarDay start = NextDay(DayOf(open));
  const CalendarDay closed = DayOf(close);
  if (!(closed < YearsLater(start, 5))) return HeldTypeVeryLongTerm;
  if (!(closed < YearsLater(start, 1))) return HeldTypeLongTerm;
  return HeldTypeShortTerm;
}

int LotHoldingClass(const HDateTime& open, const HDateTime& close, bool shortSale) {
  return shortSale ? HeldTypeShortTerm : HoldingPeriodClass(open, close);
}

void HTermGroups::Add(const HDateTime& open, const HDateTime& close, double amount) { Add(open, close, amount, false); }

void HTermGroups::Add(const HDateTime& open, const HDateTime& close, double amount, bool shortSale) {
  static_assert(HeldTypeVeryLongTerm == 3 && HeldTypeLongTerm == 2);
  AddToClass(LotHoldingClass(open, close, shortSale), amount);
}
