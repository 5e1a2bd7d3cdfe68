/*
 * Turns a field-to-cell map and parsed rows into a grid in which headings can be exchanged and
 * columns or rows left out. OnInitDialog orders the field keys, and FillGrid builds the columns
 * and cell texts from those keys, the map and the rows. Grid column i + 2 belongs to the key at
 * position i, so the key list, the map and the grid have to change together. Heading changes pass
 * through ExchangeColumns, which refills the grid. OnContinue and OnBack gather the ignored keys
 * before they end the page.
 */
#include "import/wizard/CImportDesignateColumnsDlg.h"

#include <algorithm>

#include "core/Messages.h"

// Headings must stay distinct, because ExchangeColumns finds a key by its heading text, and
// CollectIgnored compares "Price" and "Total Amount" literally. Iteration follows key order, not
// the order written here.
const std::map<std::string, ColumnDesignation>& ColumnDesignations() {
  static const std::map<std::string, ColumnDesignation> table = {
      {"trans_dttrade", {"Date Transacted", 0, 90, true, 0}},
      {"trans_dtsettle", {"Date Settled", 0, 100, false, 0}},
      {"trans_action", {"Action", 0, 90, true, 2}},
      {"trans_qty", {"Quantity", 1, 70, true, 1}},
      {"sym_name", {"Symbol", 0, 90, true, 2}},
      {"trans_unitprice", {"Price", 1, 70, false, 1}},
      {"trans_commission", {"Commission", 1, 80, false, 1}},
      {"trans_fx", {"FX", 1, 60, false, 1}},
      {"trans_sec_fee", {"Sec. Fee", 1, 80, false, 1}},
      {"trans_misc_fee", {"Misc. Fee", 1, 80, false, 1}},
      {"trans_fed_tax", {"Fed. Tax", 1, 80, false, 1}},
      {"trans_baseadj", {"Basis Adj.", 1, 80, false, 1}},
      {"trans_exassadj", {"Ex./Assign Adj", 1, 80, false, 1}},
      {"trans_total", {"Total Amount", 1, 80, false, 1}},
      {"acct_id", {"Account ID", 0, 100, false, 2}},
      {"trans_note_id", {"Note Broker", 0, 100, false, 2}},
      {"trans_note_user", {"Note User", 0, 100, false, 2}},
      {"sym_desc", {"Symbol Desc.", 0, 100, false, 2}},
      {"extra", {"Extra?:", 0, 100, false, 2}},
  };
  return table;
}

// compare clamps its range to the key's length, so a short key such as "ext" just differs, and an
// empty key does not throw.
bool IsExtraKey(const std::string& key) { return key.compare(0, 5, "extra") == 0 && key.size() >= 5; }

std::string DisplayHeading(const std::string& key) {
  // Tested before the table because a key such as "extra3" has no entry of its own; it shows as
  // "Extra?:3".
  if (IsExtraKey(key)) return "Extra?:" + key.substr(5);
  const auto& table = ColumnDesignations();
  auto it = table.find(key);
  return it == table.end() ? std::string() : it->second.heading;
}

const char* const CImportDesignateColumnsDlg::kReviewMessage =
    "Please review the selection for the fields.\n\nUse the Change Column Heading feature to apply "
    "corrections:\n\tDate Transacted\n\tAction\n\tQuantity\n\tSymbol\n\tPrice\n\tAmount";
const char* const CImportDesignateColumnsDlg::kNothingSelectedMessage =
    "No transaction selected for Import. Please select transaction(s).";

// The caption and instructions set here are defaults: OnInitDialog replaces the caption in modes
// 0, 1 and 4, but the instructions only in mode 4.
CImportDesignateColumnsDlg::CImportDesignateColumnsDlg() : m_Designations(ColumnDesignations()) {
  m_Caption = "Import  Analysis (Data Format Discovery) part 3 of 4";
  m_Instructions = {
      "1. Review and confirm the heading names are correct for the underlying data in each column.",
      "2. To change a heading name, click on it then select \"Change Column Heading\".",
      "3. Select Exclude to remove any rows that appear to contain errors.",
      "Note: Heading names = \"Extra\" means the heading is not recognized by QM.  A check box means the heading is "
      "optional."};
}

int CImportDesignateColumnsDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

std::vector<std::string> CImportDesignateColumnsDlg::Headings() const {
  std::vector<std::string> headings;
  for (const GridColumn& column : m_Columns) headings.push_back(column.heading);
  return headings;
}

void CImportDesignateColumnsDlg::OnInitDialog() {
  static std::map<std::string, int> noMap;
  // Without a heading map the steps below still need a map to insert into; FillGrid then gives
  // every column cell index -1.
  std::map<std::string, int>& map = m_HeadingMap ? *m_HeadingMap : noMap;

  if (m_PageMode == 1) m_Caption = "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 2 of 3";
  if (m_PageMode == 0) m_Caption = "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 3 of 4";
  if (m_PageMode == 4) {
    m_Caption = "Import \xE2\x80\x93 Analysis (Data Format Discovery)";
    m_Instructions = {"Below are transactions that were previously removed.",
                      "1. When finished viewing Removed Transactions, select Cancel.",
                      "2. To import transaction(s), remove check mark(s) and select Continue.",
                      "3. When import is finished, use Tools/Reconcile Transactions to evaluate."};
  }

  // The file's columns first, in file order.
  const size_t count = map.size();
  // Each key takes the slot of its cell index; a negative, too large or already taken index sends
  // it to the end. For sym_name -1, trans_fx 5 and trans_qty 0 the count is 3, and the order
  // becomes trans_qty, sym_name, trans_fx once the two empty slots are erased.
  m_ColumnKeys.assign(count, std::string());
  for (const auto& [key, index] : map) {
    if (index >= 0 && static_cast<size_t>(index) < count && m_ColumnKeys[static_cast<size_t>(index)].empty())
      m_ColumnKeys[static_cast<size_t>(index)] = key;
    else
      m_ColumnKeys.push_back(key);
  }
  // Positions no field names carry no column.
  m_ColumnKeys.erase(std::remove(m_ColumnKeys.begin(), m_ColumnKeys.end(), std::string()), m_ColumnKeys.end());

  // Then every absent field, "Total Amount" first.
  if (!map.count("trans_total")) {
    m_ColumnKeys.push_back("trans_total");
    // Entering the key in the map keeps the loop below from adding the column a second time.
    map["trans_total"] = -1;
  }
  for (const auto& [key, designation] : m_Designations) {
    if (map.count(key)) continue;
    m_ColumnKeys.push_back(key);
    map[key] = -1;
  }

  // A file without a recognised action column takes its description column as
  // the action column: the description's data show under "Action".
  if (map["trans_action"] == -1 && map["sym_desc"] != -1) {
    // With sym_desc at cell 3 and trans_action at -1, the action ends up with 3 and the
    // description with -1.
    std::swap(map["trans_action"], map["sym_desc"]);
    // The keys trade places too, so "Action" stands where the description column stood.
    auto action = std::find(m_ColumnKeys.begin(), m_ColumnKeys.end(), "trans_action");
    auto desc = std::find(m_ColumnKeys.begin(), m_ColumnKeys.end(), "sym_desc");
    if (action != m_ColumnKeys.end() && desc != m_ColumnKeys.end()) std::iter_swap(action, desc);
  }

  // FillGrid carries unchecked header boxes over from the existing columns, so they are dropped
  // here to let the page open with every box checked.
  m_Columns.clear();
  FillGrid();
  BuildHeadingMenu();
  m_SelectedColumn = -1;
  m_HeadingButtonEnabled = false;
}

void CImportDesignateColumnsDlg::FillGrid() {
  // Unchecked boxes are remembered by position, not by key: after an exchange the state stays with
  // the position, provided the new heading there has a box.
  std::set<size_t> switchedOff;
  for (size_t i = 2; i < m_Columns.size(); ++i)
    if (m_Columns[i].hasHeaderCheck && !m_Columns[i].headerChecked) switchedOff.insert(i);

  m_Columns.clear();
  m_Columns.push_back({"Row", 1, 40, 1, false, false, -1});
  m_Columns.push_back({"Exclude", 0, 80, 2, true, false, -1});
  // Also the layout for a key that has no designation.
  const ColumnDesignation& extra = m_Designations["extra"];
  for (size_t i = 0; i < m_ColumnKeys.size(); ++i) {
    const std::string& key = m_ColumnKeys[i];
    auto found = m_Designations.find(key);
    const ColumnDesignation& d = IsExtraKey(key) || found == m_Designations.end() ? extra : found->second;
    GridColumn column;
    column.heading = DisplayHeading(key);
    column.alignment = d.alignment;
    column.width = d.width;
    column.kind = d.kind;
    // Required fields have no box and cannot be switched off. Extra columns have none either, so
    // they never enter m_IgnoredKeys.
    column.hasHeaderCheck = !d.required && !IsExtraKey(key);
    column.headerChecked = column.hasHeaderCheck && !switchedOff.count(i + 2);
    if (m_HeadingMap) {
      auto index = m_HeadingMap->find(key);
      column.cellIndex = index == m_HeadingMap->end() ? -1 : index->second;
    }
    m_Columns.push_back(column);
  }

  m_GridRows.clear();
  if (m_Rows) {
    for (size_t r = 0; r < m_Rows->size(); ++r) {
      const std::vector<std::string>& row = (*m_Rows)[r];
      std::vector<std::string> cells{std::to_string(r + 1), std::string()};
      for (size_t i = 2; i < m_Columns.size(); ++i) {
        const int index = m_Columns[i].cellIndex;
        // A row too short for the cell index yields an empty text, which keeps every grid row as
        // long as the column list.
        cells.push_back(index >= 0 && static_cast<size_t>(index) < row.size() ? row[static_cast<size_t>(index)]
                                                                                 : std::string());
      }
      m_GridRows.push_back(std::move(cells));
    }
  }
  m_Exclude.assign(m_GridRows.size(), false);
}

void CImportDesignateColumnsDlg::BuildHeadingMenu() {
  m_Menu.clear();
  // The id equals the grid column index, so OnChangeHeading can hand it to ExchangeColumns
  // unconverted.
  for (size_t i = 0; i < m_ColumnKeys.size(); ++i)
    m_Menu.push_back({static_cast<int>(i) + 2, DisplayHeading(m_ColumnKeys[i])});
}

// Swaps two headings while the data stay in place. If column 5 is "Quantity" on cell 3 and column
// 6 is "Price" on cell 4, swapping both the map indexes and the keys leaves column 5 as "Price",
// still on cell 3. Either swap alone would make column 5 show cell 4.
void CImportDesignateColumnsDlg::ExchangeColumns(int s, int c) {
  const int columns = static_cast<int>(m_Columns.size());
  if (s < 2 || c < 2 || s >= columns || c >= columns || s == c) return;
  CollectIgnored(false);
  const std::string headingS = m_Columns[static_cast<size_t>(s)].heading;
  const std::string headingC = m_Columns[static_cast<size_t>(c)].heading;
  std::string kS, kC;
  bool foundS = false, foundC = false;
  if (m_HeadingMap) {
    for (const auto& [key, index] : *m_HeadingMap) {
      const std::string heading = DisplayHeading(key);
      if (!foundS && heading == headingS) {
        kS = key;
        foundS = true;
      }
      if (!foundC && heading == headingC) {
        kC = key;
        foundC = true;
      }
    }
  }
  if (foundS && foundC) {
    // Recorded in both directions; emplace leaves an entry from an earlier exchange as it is.
    m_Exchanges.emplace(kS, kC);
    m_Exchanges.emplace(kC, kS);
    std::swap((*m_HeadingMap)[kS], (*m_HeadingMap)[kC]);
  }
  std::swap(m_ColumnKeys[static_cast<size_t>(s - 2)], m_ColumnKeys[static_cast<size_t>(c - 2)]);
  FillGrid();
  m_SelectedColumn = s;
}

// Rebuilds m_IgnoredKeys from the unchecked header boxes. The result is false only when check is
// set and both "Price" and "Total Amount" are switched off; the keys are gathered even then.
bool CImportDesignateColumnsDlg::CollectIgnored(bool check) {
  m_IgnoredKeys.clear();
  bool priceOff = false, totalOff = false;
  for (size_t i = 2; i < m_Columns.size() && i - 2 < m_ColumnKeys.size(); ++i) {
    const GridColumn& column = m_Columns[i];
    if (!column.hasHeaderCheck || column.headerChecked) continue;
    m_IgnoredKeys.insert(m_ColumnKeys[i - 2]);
    if (column.heading == "Price") priceOff = true;
    if (column.heading == "Total Amount") totalOff = true;
  }
  return !(check && priceOff && totalOff);
}

void CImportDesignateColumnsDlg::OnSelectColumn(int column) {
  m_SelectedColumn = column;
  // Columns 0 and 1 are "Row" and "Exclude" and carry no field to rename.
  m_HeadingButtonEnabled = column >= 2;
}

void CImportDesignateColumnsDlg::OnChangeHeading(int id) {
  if (m_PageMode == 4 || !m_HeadingButtonEnabled) return;
  const int s = m_SelectedColumn;
  if (s != id && s < static_cast<int>(m_Columns.size()) && s >= 2) ExchangeColumns(s, id);
  BuildHeadingMenu();
}

void CImportDesignateColumnsDlg::SetHeaderCheck(int column, bool checked) {
  if (column < 2 || column >= static_cast<int>(m_Columns.size())) return;
  GridColumn& c = m_Columns[static_cast<size_t>(column)];
  if (c.hasHeaderCheck) c.headerChecked = checked;
}

void CImportDesignateColumnsDlg::SetExclude(int row, bool checked) {
  if (row >= 0 && static_cast<size_t>(row) < m_Exclude.size()) m_Exclude[static_cast<size_t>(row)] = checked;
}

bool CImportDesignateColumnsDlg::OnContinue() {
  if (!CollectIgnored(true)) {
    ShowMessage(kReviewMessage, platform::kMbIconWarning);
    return false;
  }
  m_ExcludedRows.clear();
  // Row indexes are zero-based here, while the "Row" column counts from 1.
  for (size_t r = 0; r < m_Exclude.size(); ++r)
    if (m_Exclude[r]) m_ExcludedRows.push_back(static_cast<int>(r));
  // Equal sizes mean that every row is excluded; a page without rows also ends here, since 0
  // equals 0.
  if (m_PageMode == 4 && m_ExcludedRows.size() == m_Exclude.size()) {
    ShowMessage(kNothingSelectedMessage, platform::kMbIconWarning);
    m_ExcludedRows.clear();
    return false;
  }
  EndPage(kAnswerOk);
  return true;
}

void CImportDesignateColumnsDlg::OnBack() {
  if (m_PageMode == 4) return;
  // Going back records the ignored keys but does not enforce the price and total rule.
  CollectIgnored(false);
  EndPage(kAnswerBack);
}
