#pragma once

// The click cycle of the lists sorted by two columns at once. The header
// holds a primary column and direction and a secondary one; with its
// two-level flag set, setting a column other than the current primary pushes
// the primary down to secondary. A click on column x walks:
//   x primary ascending   -> x descending, the secondary kept
//   x primary descending  -> the secondary becomes primary ascending, x under it ascending
//   x secondary ascending -> x descending, the primary kept
//   x secondary descending-> x primary ascending, the old primary under it ascending
//   any other column      -> x primary ascending, the old primary under it
// Header needs GetSortColumns(int*, bool*, int*, bool*) and
// SetSortColumn(int, bool).
struct TwoLevelClick {
  int column;      // the column the list records as sorted (and tints)
  bool ascending;  // the direction recorded beside it
};

template <typename Header>
TwoLevelClick RunTwoLevelClick(Header& header, int column) {
  int primary = -1, secondary = -1;
  bool primaryAscending = false, secondaryAscending = false;
  header.GetSortColumns(&primary, &primaryAscending, &secondary, &secondaryAscending);
  if (column == primary && primaryAscending) {
    header.SetSortColumn(secondary, secondaryAscending);
    header.SetSortColumn(primary, false);
    return {primary, false};
  }
  if (column == primary) {
    header.SetSortColumn(primary, true);
    header.SetSortColumn(secondary, true);
    return {secondary, true};
  }
  if (column == secondary && secondaryAscending) {
    header.SetSortColumn(secondary, false);
    header.SetSortColumn(primary, primaryAscending);
    return {secondary, false};
  }
  if (column == secondary) {
    header.SetSortColumn(primary, true);
    header.SetSortColumn(secondary, true);
    return {secondary, true};
  }
  header.SetSortColumn(column, true);
  return {column, true};
}
