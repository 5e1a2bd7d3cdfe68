#include "ui/controls/GViewListCtrl.h"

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
    keys = {{secondary, secondaryAscending}, {primary, primaryAscending}};
  }
  // Columns below 0 are passed over; the follow rows and the numbering are
  // done in every case.
  m_rows.SortDisplay(keys);
}

void GViewListCtrl::OnColumnClick(int column) {
  if (column == m_numberColumn || !m_sortingEnabled) return;
  int primary = -1, secondary = -1;
  bool primaryAscending = false, secondaryAscending = false;
  m_header->GetSortColumns(&primary, &primaryAscending, &secondary, &secondaryAscending);
  // Each call with a column other than the current primary pushes the
  // primary down to secondary.
  if (column == primary && primaryAscending) {
    m_header->SetSortColumn(secondary, secondaryAscending);
    m_header->SetSortColumn(primary, false);
    m_sortColumn = primary;
    m_sortAscending = false;
  } else if (column == primary) {
    m_header->SetSortColumn(primary, true);
    m_header->SetSortColumn(secondary, true);
    m_sortColumn = secondary;
    m_sortAscending = true;
  } else if (column == secondary && secondaryAscending) {
    m_header->SetSortColumn(secondary, false);
    m_header->SetSortColumn(primary, primaryAscending);
    m_sortColumn = secondary;
    m_sortAscending = false;
  } else if (column == secondary) {
    m_header->SetSortColumn(primary, true);
    m_header->SetSortColumn(secondary, true);
    m_sortColumn = secondary;
    m_sortAscending = true;
  } else {
    m_header->SetSortColumn(column, true);
    m_sortColumn = column;
    m_sortAscending = true;
  }
  Sort();
}
