/*
 * Keeps a list control's rows in a table in storage order and shows them through m_order, which
 * maps display positions to storage indexes, so sorting moves indexes rather than rows. Item calls
 * go through StorageIndex to reach the table. Resort and SortDisplay compute a new order with
 * StableOrderBy and pass it to FinishOrder, which places follow rows, writes the number column and
 * drops the selection. Checks and follow pairs are held by storage index, the selection by display
 * position, so a change to rows or order must update or clear the matching state.
 */
#include "screens/framework/ListRows.h"

#include <algorithm>
#include <cmath>

#include "core/CompareText.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"

namespace {

bool InRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

}  // namespace

HTable EnumChoiceRows(const HTable& table, const std::string& enumName) {
  const HEnum* enumeration = HEnum::GetEnum(enumName);
  HTable items;
  items.push_back(HRow{"-1", "All"});
  for (const HRow& row : table) {
    const std::string text = row.empty() ? std::string() : row[0];
    const int value = enumeration ? enumeration->GetByFriendlyString(text) : -1;
    items.push_back(HRow{std::to_string(value), text});
  }
  return items;
}

void HListRows::SetColumns(const std::vector<int>& sortKinds) { m_kinds = sortKinds; }

void HListRows::SetHidden(int column, bool hidden) {
  if (!InRange(column, m_kinds.size())) return;
  if (hidden)
    m_hidden.insert(column);
  else
    m_hidden.erase(column);
}

void HListRows::SetExcluded(int column, bool excluded) {
  if (!InRange(column, m_kinds.size())) return;
  if (excluded)
    m_excluded.insert(column);
  else
    m_excluded.erase(column);
}

void HListRows::SetSortColumn(int column, bool ascending) {
  // Calling again with the same column only changes the direction and leaves the tie-breaker
  // alone. Sorting by 2, then 0, then 0 descending still orders ties by column 2.
  if (column != m_sortColumn) {
    m_prevColumn = m_sortColumn;
    m_prevAscending = m_sortAscending;
  }
  m_sortColumn = column;
  m_sortAscending = ascending;
  Resort();
}

void HListRows::SetData(const HTable& table) {
  m_table = table;
  // Follow pairs and disabled entries refer to the old rows, so they go before Resort, which would
  // otherwise place the new rows by them.
  m_follow.clear();
  m_disabled.clear();
  m_selected.clear();
  m_checks.assign(m_table.size(), false);
  Resort();
}

void HListRows::Clear() {
  m_table.clear();
  m_order.clear();
  m_follow.clear();
  m_disabled.clear();
  m_selected.clear();
  m_checks.clear();
}

// The new row goes last on display, whatever the sort column; it gets its sorted place and its
// number at the next sort.
void HListRows::AddRow(const HRow& row) {
  m_table.push_back(row);
  m_checks.push_back(false);
  m_order.push_back(static_cast<int>(m_table.size()) - 1);
}

// The storage index is read before m_order loses the item, since the lookup depends on it. With
// order {2, 0, 1}, deleting item 1 removes row 0, leaves {2, 1} and renumbers that to {1, 0}.
void HListRows::DeleteItem(int item) {
  const int row = StorageIndex(item);
  if (row < 0) return;
  m_table.RemoveRow(static_cast<size_t>(row));
  m_checks.erase(m_checks.begin() + row);
  m_order.erase(m_order.begin() + item);
  // Every set of storage indexes moves with the rows behind the deleted one.
  auto renumber = [row](int& index) {
    if (index > row) --index;
  };
  for (int& index : m_order) renumber(index);
  m_follow.erase(std::remove_if(m_follow.begin(), m_follow.end(),
                                [row](const std::pair<int, int>& p) { return p.first == row || p.second == row; }),
                 m_follow.end());
  for (auto& [follower, anchor] : m_follow) {
    renumber(follower);
    renumber(anchor);
  }
  // Selected entries are display positions, and those behind the deleted item now name other rows.
  m_selected.clear();
  if (!m_disabledByRow) {
    m_disabled.clear();
    return;
  }
  // Elements of a std::set cannot be changed in place, so the shifted indexes are collected in a
  // new set.
  std::set<int> disabled;
  for (int index : m_disabled) {
    if (index == row) continue;
    renumber(index);
    disabled.insert(index);
  }
  m_disabled = std::move(disabled);
}

// Replaces the cells without sorting, so the item keeps its display position until the next sort.
void HListRows::SetRow(int item, const HRow& row) {
  const int index = StorageIndex(item);
  if (index >= 0) m_table[static_cast<size_t>(index)] = row;
}

int HListRows::StorageIndex(int item) const {
  return InRange(item, m_order.size()) ? m_order[static_cast<size_t>(item)] : -1;
}

bool HListRows::GetRowAt(int row, HRow& out) const {
  if (!InRange(row, m_table.size())) return false;
  out = m_table[static_cast<size_t>(row)];
  return true;
}

int HListRows::GetRow(int item, HRow& out) const {
  const int index = StorageIndex(item);
  if (index >= 0) out = m_table[static_cast<size_t>(index)];
  return index;
}

void HListRows::GetItemText(int item, std::string& out) const {
  const int index = StorageIndex(item);
  const HRow* row = index >= 0 ? &m_table[static_cast<size_t>(index)] : nullptr;
  out = row && !row->empty() ? (*row)[0] : std::string();
}

// A missing or disabled item leaves the present selection as it was; a valid one replaces the
// whole selection.
void HListRows::SetCurSel(int item) {
  if (!InRange(item, m_order.size()) || IsDisabled(item)) return;
  m_selected.assign(1, item);
}

// With several items selected, this is the one selected first, not the topmost, and it is a
// display position.
int HListRows::GetCurSel() const { return m_selected.empty() ? -1 : m_selected.front(); }

void HListRows::AddToSelection(int item) {
  if (!InRange(item, m_order.size()) || IsDisabled(item)) return;
  if (std::find(m_selected.begin(), m_selected.end(), item) == m_selected.end()) m_selected.push_back(item);
}

// Returns storage indexes, unlike GetCurSel, listed from top to bottom of the display. With order
// {2, 0, 1} and items 2 and 0 selected, the result is {2, 1}.
void HListRows::GetSelection(std::vector<int>& out) const {
  std::vector<int> items = m_selected;
  std::sort(items.begin(), items.end());
  out.clear();
  for (int item : items) out.push_back(StorageIndex(item));
}

void HListRows::SetDisabledRows(const std::set<int>& items) {
  // Stored first because IsDisabled, used by the filter below, reads m_disabled.
  m_disabled = items;
  m_selected.erase(std::remove_if(m_selected.begin(), m_selected.end(), [this](int item) { return IsDisabled(item); }),
                   m_selected.end());
}

void HListRows::SetCheck(int item, bool checked) {
  const int index = StorageIndex(item);
  if (index < 0) return;
  if (m_checkCell < 0) {
    m_checks[static_cast<size_t>(index)] = checked;
    return;
  }
  HRow& row = m_table[static_cast<size_t>(index)];
  // A row may have fewer cells than the check cell needs; it is widened with empty cells before
  // the write.
  if (row.size() <= static_cast<size_t>(m_checkCell)) row.resize(static_cast<size_t>(m_checkCell) + 1);
  row[static_cast<size_t>(m_checkCell)] = checked ? "true" : "false";
}

bool HListRows::GetCheck(int item) const {
  const int index = StorageIndex(item);
  if (index < 0) return false;
  if (m_checkCell < 0) return m_checks[static_cast<size_t>(index)];
  const HRow& row = m_table[static_cast<size_t>(index)];
  // A row too short to hold the check cell counts as unchecked, as does text other than exactly
  // "true".
  return row.size() > static_cast<size_t>(m_checkCell) && row[static_cast<size_t>(m_checkCell)] == "true";
}

void HListRows::SetFollowRows(const std::vector<std::pair<int, int>>& pairs) {
  m_follow = pairs;
  Resort();
}

void HListRows::CopyRows(HTable& target) const {
  const size_t columns = m_kinds.size();
  // The columns copied, decided once; rows and cells get their room at once.
  std::vector<char> shown(columns, 1);
  size_t shownCount = 0;
  for (size_t column = 0; column < columns; ++column) {
    const int c = static_cast<int>(column);
    if (m_hidden.count(c) || m_excluded.count(c)) shown[column] = 0;
    shownCount += static_cast<size_t>(shown[column]);
  }
  target.m_Rows.reserve(target.size() + m_order.size());
  for (int index : m_order) {
    const HRow& row = m_table[static_cast<size_t>(index)];
    auto cell = [&row](size_t i) { return i < row.size() ? row[i] : std::string(); };
    HRow copy;
    // The sizes are unsigned, so the comparison comes first; a short row would otherwise wrap to a
    // huge reserve. Six cells, three columns and first cell 1 leave two trailing cells, 4 and 5.
    const size_t trailing = row.size() > columns + static_cast<size_t>(m_firstCell)
                                ? row.size() - columns - static_cast<size_t>(m_firstCell)
                                : 0;
    copy.reserve(1 + shownCount + trailing);
    // Cell 0 is copied apart from the columns. When m_firstCell is 2, cell 1 is neither key nor
    // column and is left out of the copy.
    copy.push_back(cell(0));
    for (size_t column = 0; column < columns; ++column) {
      if (!shown[column]) continue;
      std::string text = cell(column + static_cast<size_t>(m_firstCell));
      if (m_kinds[column] == kSortDate) {
        const size_t blank = text.find(' ');
        if (blank != std::string::npos && blank > 0) text.erase(blank);
      }
      copy.push_back(std::move(text));
    }
    for (size_t i = columns + static_cast<size_t>(m_firstCell); i < row.size(); ++i) copy.push_back(row[i]);
    target.push_back(std::move(copy));
  }
}

std::vector<int> HListRows::StableOrderBy(const std::vector<int>& order, int column, bool ascending) const {
  if (!InRange(column, m_kinds.size())) return order;
  // A stable sort of the current positions by the column's cells, compared
  // by the column's kind ("1,500" after "200" in a number column). Numbers
  // and dates are read once per row, not once per comparison.
  const int kind = ColumnKindAt(m_kinds, column);
  const size_t cell = static_cast<size_t>(column) + static_cast<size_t>(m_firstCell);
  auto text = [this, cell](int index) -> const std::string& {
    // The lambda returns a reference, so the text for a missing cell must outlive the call.
    static const std::string kEmpty;
    const HRow& row = m_table[static_cast<size_t>(index)];
    return cell < row.size() ? row[cell] : kEmpty;
  };
  std::vector<int> sorted = order;
  // Keys are looked up by storage index, not by position in the order. Descending uses > instead
  // of reversing an ascending result, so equal keys keep their incoming order in both directions.
  auto byKeys = [&](const auto& keys) {
    auto key = [&keys](int index) { return keys[static_cast<size_t>(index)]; };
    if (ascending)
      std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return key(a) < key(b); });
    else
      std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return key(a) > key(b); });
  };
  if (kind == kSortInteger || kind == kSortNumber || kind == kSortAmount) {
    std::vector<double> keys(m_table.size(), 0.0);
    for (int index : order) {
      const double value = StrToDouble(text(index));
      // NaN compares false with every number, which would break the ordering std::stable_sort
      // requires, so it sorts as 0.
      keys[static_cast<size_t>(index)] = std::isnan(value) ? 0.0 : value;
    }
    byKeys(keys);
    return sorted;
  }
  if (kind == kSortDate) {
    std::vector<HDateTime> keys(m_table.size(), HDateTime(PackedTime{0}));
    for (int index : order) keys[static_cast<size_t>(index)] = HDateTime(text(index));
    byKeys(keys);
    return sorted;
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](int a, int b) { return CompareCellText(text(a), text(b), kind, ascending); });
  return sorted;
}

// Starts from storage order each time, so an order made by SortDisplay is lost here. The less
// important column is sorted first and the stable second pass keeps its order among ties: rows
// equal in the current column stay arranged by the previous one. Without a sort column the rows
// stand in storage order.
void HListRows::Resort() {
  std::vector<int> order(m_table.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (m_sortColumn >= 0) {
    if (m_prevColumn >= 0 && m_prevColumn != m_sortColumn) order = StableOrderBy(order, m_prevColumn, m_prevAscending);
    order = StableOrderBy(order, m_sortColumn, m_sortAscending);
  }
  FinishOrder(std::move(order));
}

void HListRows::SortDisplay(const std::vector<std::pair<int, bool>>& keys) {
  // Begins with the order on display, so rows that tie on all keys stay as the user sees them. The
  // sort column fields are not touched.
  std::vector<int> order = m_order;
  for (const auto& [column, ascending] : keys) order = StableOrderBy(order, column, ascending);
  FinishOrder(std::move(order));
}

void HListRows::FinishOrder(std::vector<int> order) {
  for (const auto& [follower, anchor] : m_follow) {
    // Pairs naming a row outside the table are passed over, since erase and at + 1 below need both
    // rows to be found.
    if (!InRange(follower, m_table.size()) || !InRange(anchor, m_table.size()) || follower == anchor) continue;
    order.erase(std::find(order.begin(), order.end(), follower));
    // The anchor is searched after the erase, which shifts positions and invalidates iterators.
    // Order {3, 0, 1, 2} with follower 3 and anchor 1 becomes {0, 1, 2}, then {0, 1, 3, 2}. Of two
    // followers of one anchor, the later pair ends up directly beneath it.
    auto at = std::find(order.begin(), order.end(), anchor);
    order.insert(at + 1, follower);
  }
  m_order = std::move(order);
  if (InRange(m_numberColumn, m_kinds.size())) {
    const size_t cell = static_cast<size_t>(m_numberColumn) + static_cast<size_t>(m_firstCell);
    int number = 1;
    for (int index : m_order) {
      // The number is written into the stored row itself, so GetRow and CopyRows see it like other
      // cell text.
      HRow& row = m_table[static_cast<size_t>(index)];
      if (row.size() <= cell) row.resize(cell + 1);
      row[cell] = std::to_string(number++);
    }
  }
  // The selection holds display positions, which may name different rows in the new order.
  m_selected.clear();
}
