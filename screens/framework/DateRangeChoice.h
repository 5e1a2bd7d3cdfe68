#pragma once
#include <cstddef>
#include <string>

#include "core/HTable.h"

class HDataControl;
class HDateControl;

// The choosers a list screen filters by: the account chooser's rows and the
// date range of its range-type, picker, year and period controls.

// A calendar day of the choosers; -1 each where unknown.
struct ChoiceDay {
  int year = -1, month = -1, day = -1;
};

// The day a date picker holds; -1 each when there is no picker or it holds no
// valid date (year or month 0; with rejectUnset also the year 65535 an unset
// picker reports).
ChoiceDay PickerDay(const HDateControl* picker, bool rejectUnset);

// The first and last day of the chosen range. Range type item 0 takes the
// pickers' days; any other takes the period chooser's item (0 whole year,
// 1 to 4 the four parts of the year, 5 to 8 the year to March, May, August
// and December) of the year chooser's year (an item after the first, its
// last cell) or else of the years from the first range year to the tax year; an
// unknown period gives 1 January to 1 January. The last day is no later than
// today.
void ChosenDateRange(const HDataControl* rangeType, const HDateControl* fromPicker, const HDateControl* toPicker,
                     const HDataControl* yearChooser, const HDataControl* periodChooser, bool rejectUnset,
                     ChoiceDay& start, ChoiceDay& end);

// "y-m-d 00:00:00" and "y-m-d 23:59:59" of a day, the query form.
std::string DayStartText(const ChoiceDay& day);
std::string DayEndText(const ChoiceDay& day);

// The account chooser's rows: "All", "All Taxable" and "All Non-Taxable"
// keyed -1, -2 and -3 when the accounts share one report currency, each with
// extraCells empty cells after its name; then the stored accounts.
HTable AccountChoiceRows(size_t extraCells);
