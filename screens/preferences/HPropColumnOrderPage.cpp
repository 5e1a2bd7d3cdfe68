/*
 * Edits the column and sort preferences of three list screens, one screen at a time, and saves
 * them together. The pending numbers live in m_values under their preference keys, while the lists
 * work with row indexes. OnScreenChange picks the screen, which decides the block of keys FirstKey
 * returns; the list handlers turn a row into its value and store it in that block. Open has to
 * come first, since with empty lists every row is out of range.
 */
#include "screens/preferences/HPropColumnOrderPage.h"

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/CClientPreferences.h"

const char* const HPropColumnOrderPage::kSameColumnMessage =
    "Please select a different Col. 1st & 2nd Col can not be the same.";

namespace {

// Every entry of the enumeration in value order, without the left-out values.
HPropColumnOrderPage::Entries EnumEntries(const char* name, std::initializer_list<int> leftOut = {}) {
  HPropColumnOrderPage::Entries entries;
  const HEnum* e = HEnum::GetEnum(name);
  if (!e) return entries;
  for (const auto& [value, text] : *e) {
    bool skip = false;
    for (int v : leftOut) skip = skip || v == value;
    if (!skip) entries.emplace_back(text, value);
  }
  return entries;
}

// A value that is not listed, such as a stored GroupListColNo that was left out, selects row 0; -1
// comes back only for an empty list.
int IndexOfValue(const HPropColumnOrderPage::Entries& entries, int value) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].second == value) return static_cast<int>(i);
  return entries.empty() ? -1 : 0;
}

// With three entries the positions 0 to 2 are returned as they are, and 3 or -1 gives -1, no
// selection.
int IndexAt(const HPropColumnOrderPage::Entries& entries, int position) {
  return position >= 0 && position < static_cast<int>(entries.size()) ? position : -1;
}

}  // namespace

HPropColumnOrderPage::HPropColumnOrderPage(CClientPreferences& prefs, PreferenceSheetFlags& flags)
    : HPreferencePage(prefs), m_flags(flags) {
  // The keys of the three screens must form one unbroken run: 14 to 25 makes twelve, four for each
  // screen.
  for (int key = ClientPrefPerf1stCol; key <= ClientPrefGroup2ndSort; ++key) m_values[key] = prefs.GetInt(key);
}

int HPropColumnOrderPage::Value(int key) const {
  auto it = m_values.find(key);
  return it == m_values.end() ? 0 : it->second;
}

// The other methods add to this key: +0 and +1 are the first and second column, +2 and +3 the
// first and second sort. The keys of a screen must keep that order.
int HPropColumnOrderPage::FirstKey() const {
  if (m_viewId == kGroups) return ClientPrefGroup1stCol;
  if (m_viewId == kPerformance) return ClientPrefPerf1stCol;
  return ClientPrefTrans1stCol;
}

void HPropColumnOrderPage::Open(int currentViewId) {
  m_sorts = EnumEntries("SortType");
  m_screens = {{"Transactions", kTransactions}, {"Performance", kPerformance}, {"Groups", kGroups}};
  // The numbers 2, 1 and 0 are rows of m_screens as filled just above; a new order there needs new
  // numbers here.
  OnScreenChange(currentViewId == kGroups ? 2 : currentViewId == kPerformance ? 1 : 0);
}

void HPropColumnOrderPage::OnScreenChange(int index) {
  if (index < 0 || index >= static_cast<int>(m_screens.size())) return;
  m_screenIndex = index;
  m_viewId = m_screens[index].second;
  const int key = FirstKey();
  const CClientPreferences& prefs = Prefs();
  if (m_viewId == kPerformance) {
    m_columns = EnumEntries("PerfListCol");
    // The stored number is used directly as a row, which fits only while the PerfListCol values
    // run 0, 1, 2 and so on, because ColumnsChanged stores the entry's value. The other screens
    // leave entries out, so their rows and values differ and they search by value.
    m_firstColumn = IndexAt(m_columns, prefs.GetInt(key));
    m_secondColumn = IndexAt(m_columns, prefs.GetInt(key + 1));
  } else {
    m_columns = m_viewId == kGroups ? EnumEntries("GroupListCol", {GroupListColNo, GroupListColComm})
                                    : EnumEntries("TransListCol", {TransListColNo, TransListColPos});
    m_firstColumn = IndexOfValue(m_columns, prefs.GetInt(key));
    m_secondColumn = IndexOfValue(m_columns, prefs.GetInt(key + 1));
  }
  m_firstSort = IndexAt(m_sorts, prefs.GetInt(key + 2));
  m_secondSort = IndexAt(m_sorts, prefs.GetInt(key + 3));
}

void HPropColumnOrderPage::OnFirstColumn(int index) {
  m_firstColumn = IndexAt(m_columns, index);
  ColumnsChanged();
}

void HPropColumnOrderPage::OnSecondColumn(int index) {
  m_secondColumn = IndexAt(m_columns, index);
  ColumnsChanged();
}

void HPropColumnOrderPage::ColumnsChanged() {
  // While either list has no selection, neither column is stored.
  if (m_firstColumn < 0 || m_secondColumn < 0) return;
  const int key = FirstKey();
  if (m_columns[m_firstColumn].second != m_columns[m_secondColumn].second) {
    m_values[key] = m_columns[m_firstColumn].second;
    m_values[key + 1] = m_columns[m_secondColumn].second;
    SetModified();
    return;
  }
  ShowMessage(kSameColumnMessage, platform::kMbOk | platform::kMbIconWarning);
  // Rows 0 and 1 replace the refused pair in the lists and in the pending values alike. A list
  // with fewer than two entries gives -1 here, hence the checks before each store.
  m_firstColumn = IndexAt(m_columns, 0);
  m_secondColumn = IndexAt(m_columns, 1);
  if (m_firstColumn >= 0) m_values[key] = m_columns[m_firstColumn].second;
  if (m_secondColumn >= 0) m_values[key + 1] = m_columns[m_secondColumn].second;
}

void HPropColumnOrderPage::OnFirstSort(int index) {
  m_firstSort = IndexAt(m_sorts, index);
  // A row out of range clears the shown selection but keeps the pending sort.
  if (m_firstSort < 0) return;
  m_values[FirstKey() + 2] = m_sorts[m_firstSort].second;
  SetModified();
}

void HPropColumnOrderPage::OnSecondSort(int index) {
  m_secondSort = IndexAt(m_sorts, index);
  if (m_secondSort < 0) return;
  m_values[FirstKey() + 3] = m_sorts[m_secondSort].second;
  SetModified();
}

bool HPropColumnOrderPage::OnApply() {
  std::map<int, std::string> texts;
  // All three screens are written, also those the user never opened, with the numbers read at
  // construction.
  for (const auto& [key, value] : m_values) texts[key] = std::to_string(value);
  const bool saved = StoreAndSave(texts);
  // The list screens read their columns again after the sheet, saved or not.
  m_flags.columnOrderChanged = true;
  return saved;
}
