/*
 * Fills the year choosers and converts between an entry and its year. Entry 0 is "All" and stands
 * for year 0 in both directions; other entries are matched by their text, so an entry may move
 * when the list of years grows.
 */
#include "screens/framework/YearChoice.h"

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "core/YearLists.h"
#include "screens/framework/ControlInterfaces.h"

std::vector<std::string> YearChooserTexts() {
  std::vector<std::string> texts{"All"};
  for (int year : YearListYears()) texts.push_back(std::to_string(year));
  return texts;
}

namespace {
// An entry's text: the row's last cell (a chooser's rows hold only the text,
// a list's rows a key before it).
std::string EntryText(const HDataControl& chooser, int item) {
  HRow row;
  return chooser.GetRow(item, row) >= 0 && !row.empty() ? row.back() : std::string();
}
}  // namespace

bool FillYearChooser(HDataControl& chooser) {
  const std::vector<std::string> texts = YearChooserTexts();
  // A different count settles the question before any row is read.
  bool same = chooser.GetCount() == static_cast<int>(texts.size());
  for (int i = 0; same && i < chooser.GetCount(); ++i) same = EntryText(chooser, i) == texts[static_cast<size_t>(i)];
  if (same) return false;
  chooser.Clear();
  for (const std::string& text : texts) chooser.AddRow(HRow{text});
  chooser.SetCurSel(-1);
  return true;
}

int YearAtEntry(const HDataControl& chooser, int item) {
  if (item <= 0 || item >= chooser.GetCount()) return 0;
  return StrToInt(EntryText(chooser, item));
}

int EntryOfYear(const HDataControl& chooser, int year) {
  year = YearOfLists(year);
  if (year == 0) return 0;
  const std::string text = std::to_string(year);
  // The search starts at 1 because entry 0 is "All", which is also the answer for a year not
  // listed.
  for (int i = 1; i < chooser.GetCount(); ++i)
    if (EntryText(chooser, i) == text) return i;
  return 0;
}
