#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "screens/preferences/HPreferencePage.h"

// The "Column Controls" page: which data the first and second columns of the
// Transactions, Performance and Groups lists show, and their default sort.
class HPropColumnOrderPage : public HPreferencePage {
 public:
  // Shown when the first and second column are the same.
  static const char* const kSameColumnMessage;
  // The screens of the screen list, by view id.
  static constexpr int kTransactions = 127;
  static constexpr int kGroups = 129;
  static constexpr int kPerformance = 130;

  using Entries = std::vector<std::pair<std::string, int>>;

  // The flags are the sheet's: every apply sets the column-order flag.
  HPropColumnOrderPage(CClientPreferences& prefs, PreferenceSheetFlags& flags);

  // Fills the sort and screen lists and shows the screen of the view id
  // (Groups, Performance, else Transactions).
  void Open(int currentViewId);
  // The screen list's entry: its lists show the stored values of that screen
  // (the page's pending values stay as they are).
  void OnScreenChange(int index);
  // A column list's entry; the same column in both lists is refused with
  // kSameColumnMessage and both lists go back to their first two entries.
  void OnFirstColumn(int index);
  void OnSecondColumn(int index);
  void OnFirstSort(int index);
  void OnSecondSort(int index);
  bool OnApply() override;

  const Entries& ScreenEntries() const { return m_screens; }
  const Entries& ColumnEntries() const { return m_columns; }
  const Entries& SortEntries() const { return m_sorts; }
  int ScreenIndex() const { return m_screenIndex; }
  int CurrentViewId() const { return m_viewId; }
  int FirstColumnIndex() const { return m_firstColumn; }
  int SecondColumnIndex() const { return m_secondColumn; }
  int FirstSortIndex() const { return m_firstSort; }
  int SecondSortIndex() const { return m_secondSort; }
  // The pending value of a key (14 to 25).
  int Value(int key) const;

 private:
  // The first of the current screen's four keys.
  int FirstKey() const;
  void ColumnsChanged();

  PreferenceSheetFlags& m_flags;
  std::map<int, int> m_values;
  Entries m_screens;
  Entries m_columns;
  Entries m_sorts;
  int m_viewId = kTransactions;
  int m_screenIndex = 0;
  int m_firstColumn = -1;
  int m_secondColumn = -1;
  int m_firstSort = -1;
  int m_secondSort = -1;
};
