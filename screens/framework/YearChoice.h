#pragma once
#include <string>
#include <vector>

class HDataControl;

// The year choosers of the screens and dialogs: one list for all of them,
// "All" followed by the years from the earliest trade's to this one
// (YearListYears). The chosen year travels between them by its value.

// The entries of a year chooser: "All", then the years as text.
std::vector<std::string> YearChooserTexts();
// Makes the chooser hold exactly YearChooserTexts(); a chooser that holds
// them already is left as it is. True when it was (re)filled: its selection
// is then cleared, and the caller selects the shared year again.
bool FillYearChooser(HDataControl& chooser);
// The year value of a chooser entry: the year its text names, 0 for "All"
// and for no entry.
int YearAtEntry(const HDataControl& chooser, int item);
// The entry that shows a shared year value (YearOfLists first): the year's
// own entry, else 0, "All".
int EntryOfYear(const HDataControl& chooser, int year);
