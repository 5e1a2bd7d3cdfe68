#pragma once
#include <vector>

// The year lists of the screens, the status summary and the export dialogs:
// one list for all of them, from the year of the earliest trade (FirstYear,
// core/HDateTime.h) to the current one. The chosen year is shared between
// them by its value.

// The year of the latest trade (SetLastTradeYear), 0 when none is known.
int LastTradeYear();
// Records the year of the latest trade; 0 forgets it.
void SetLastTradeYear(int year);

// The years that every year list offers after its "All" entry, ascending:
// FirstYear() to the current year.
std::vector<int> YearListYears();

// The shared year value that stands for "nothing chosen yet": it settles on
// the latest trade's year (YearOfLists).
inline constexpr int kYearNotChosen = -1;

// A remembered year as the year lists show it: the year itself when the
// lists offer it, 0 ("All") for 0 and for a year they lack; kYearNotChosen
// gives the latest trade's year when the lists offer it, else 0.
int YearOfLists(int year);
