#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"

// One designatable transaction field: its column heading and how its column shows.
struct ColumnDesignation {
  std::string heading;
  int alignment = 0;  // 0 left, 1 right
  int width = 100;    // pixels
  bool required = false;
  int kind = 2;  // 0 date, 1 number, 2 text
};

// The designatable fields by key ("trans_dttrade", ..., and "extra").
const std::map<std::string, ColumnDesignation>& ColumnDesignations();
// True when the key's first five characters are "extra".
bool IsExtraKey(const std::string& key);
// The heading a key shows: "Extra?:" and the rest of an extra key after its
// first five characters, the field's heading otherwise (empty for an unknown key).
std::string DisplayHeading(const std::string& key);

// Page 3 of the import wizard: the user confirms which field each column of
// the file carries, exchanges wrongly recognised headings, switches off
// optional columns and excludes rows. Mode 0 delimited files, 1 QIF files,
// 4 the review of a file of removed transactions.
class CImportDesignateColumnsDlg : public WizardPageModel {
 public:
  // One grid column: "Row", "Exclude", then one per designated key.
  struct GridColumn {
    std::string heading;
    int alignment = 0;
    int width = 0;
    int kind = 2;
    bool hasHeaderCheck = false;
    bool headerChecked = false;  // with a header box: the column is used
    int cellIndex = -1;          // the row cell it shows; -1 none
  };
  struct MenuEntry {
    int id;
    std::string text;
  };

  static const char* const kReviewMessage;
  static const char* const kNothingSelectedMessage;

  CImportDesignateColumnsDlg();

  std::map<std::string, ColumnDesignation> m_Designations;
  // The key of grid column i + 2 at position i.
  std::vector<std::string> m_ColumnKeys;
  // Inputs (not owned): the parsed rows and the field key to cell index map
  // (-1 for a field the rows lack), which the page also changes.
  const std::vector<std::vector<std::string>>* m_Rows = nullptr;
  std::map<std::string, int>* m_HeadingMap = nullptr;
  // Outputs.
  std::set<std::string> m_IgnoredKeys;
  std::vector<int> m_ExcludedRows;
  std::map<std::string, std::string> m_Exchanges;
  std::string m_PreviewText;
  int m_PageMode = 0;

  int DoModal();

  std::string Caption() const override { return m_Caption; }
  void OnInitDialog();
  void FillGrid();
  void BuildHeadingMenu();
  void ExchangeColumns(int s, int c);
  bool CollectIgnored(bool check);

  // The user's actions.
  void OnSelectColumn(int column);
  // "Change Column Heading" with the chosen menu entry's id.
  void OnChangeHeading(int id);
  void SetHeaderCheck(int column, bool checked);
  void SetExclude(int row, bool checked);
  bool OnContinue();
  void OnBack();

  const std::vector<GridColumn>& GridColumns() const { return m_Columns; }
  // The cell texts of each grid row, one per grid column.
  const std::vector<std::vector<std::string>>& GridRows() const { return m_GridRows; }
  const std::vector<bool>& ExcludeChecks() const { return m_Exclude; }
  const std::vector<MenuEntry>& HeadingMenu() const { return m_Menu; }
  std::vector<std::string> Headings() const;
  bool HeadingButtonEnabled() const { return m_HeadingButtonEnabled; }
  bool HeadingButtonVisible() const { return m_PageMode != 4; }
  bool BackVisible() const { return m_PageMode != 4; }
  // How far "Continue" and "Cancel" stand left of their places, in pixels
  // (mode 4 closes the gap of the hidden "Back").
  int ContinueShift() const { return m_PageMode == 4 ? 80 : 0; }
  int CancelShift() const { return m_PageMode == 4 ? 40 : 0; }
  int SelectedColumn() const { return m_SelectedColumn; }
  // The four instruction lines.
  const std::vector<std::string>& Instructions() const { return m_Instructions; }

 private:
  std::vector<GridColumn> m_Columns;
  std::vector<std::vector<std::string>> m_GridRows;
  std::vector<bool> m_Exclude;
  std::vector<MenuEntry> m_Menu;
  std::vector<std::string> m_Instructions;
  std::string m_Caption;
  int m_SelectedColumn = -1;
  bool m_HeadingButtonEnabled = false;
};
