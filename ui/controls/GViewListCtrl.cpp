/*
 * Keeps the rows sorted by two columns: a heading click advances the two-level state held in the
 * header, and SortRows turns that state into sort keys for the rows.
 */
#include "ui/controls/GViewListCtrl.h"

#include "ui/controls/TwoLevelSort.h"

GViewListCtrl::GViewListCtrl(QWidget* parent) : GDataListCtrl(parent) { m_header->SetTwoLevelSort(true); }

void GViewListCtrl::SortByColumn(int column, bool ascending) {
  if (column < 0) return;
  Reset([&] { m_rows.SortDisplay({{column, ascending}}); });
}

void GViewListCtrl::SortRows() {
  std::vector<std::pair<int, bool>> keys;
  if (m_sortingEnabled) {
    int primary = -1, secondary = -1;
    bool primaryAscending = false, secondaryAscending = false;
    m_header->GetSortColumns(&primary, &primaryAscending, &secondary, &secondaryAscending);
    // The primary key comes last because the last stable sort decides the order; the secondary one
    // only orders rows that tie in it.
    keys = {{secondary, secondaryAscending}, {primary, primaryAscending}};
  }
  // Columns below 0 are passed over; the follow rows and the numbering are
  // done in every case.
  m_rows.SortDisplay(keys);
}

void GViewListCtrl::OnColumnClick(int column) {
  // Returning before RunTwoLevelClick leaves the header's sort state untouched.
  if (column == m_numberColumn || !m_sortingEnabled) return;
  const TwoLevelClick recorded = RunTwoLevelClick(*m_header, column);
  m_sortColumn = recorded.column;
  m_sortAscending = recorded.ascending;
  Sort();
}
