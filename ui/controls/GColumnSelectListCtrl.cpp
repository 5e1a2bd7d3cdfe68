/*
 * Routes a heading click of the import's list either to the column's check image or to the
 * column's selection, one click doing at most one of the two.
 */
#include "ui/controls/GColumnSelectListCtrl.h"

GColumnSelectListCtrl::GColumnSelectListCtrl(QWidget* parent) : GCheckListCtrl(parent) {
  Header()->SetClickHandler([this](int column, int offset) { OnColumnHeaderClick(column, offset); });
}

void GColumnSelectListCtrl::OnColumnHeaderClick(int column, int offsetInSection) {
  const int image = GetColumnImage(column);
  if (image != 0 && offsetInSection >= GCheckHeaderCtrl::kBoxZoneLeft &&
      offsetInSection < GCheckHeaderCtrl::kBoxZoneRight) {
    // The check image band: the image toggles, nothing is selected.
    if (image == 1)
      SetColumnImage(column, 2);
    else if (image == 2)
      SetColumnImage(column, 1);
    return;
  }
  // The first two columns cannot be selected by a click, and -1 stands for no selected column.
  if (column < 2 || !IsSelectOnHeaderClick()) return;
  SetSelectedColumn(column == GetSelectedColumn() ? -1 : column);
  if (m_columnSelected) m_columnSelected();
}
