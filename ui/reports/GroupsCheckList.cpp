/*
 * Shows each row's check through the item data of column 0 and flips it on a left press, which
 * mousePressEvent resolves to a row and ClickAt tests against the check width.
 */
#include "ui/reports/GroupsCheckList.h"

#include <QMouseEvent>

GroupsCheckList::GroupsCheckList(int checkWidth, QWidget* parent) : GDataListCtrl(parent), m_checkWidth(checkWidth) {
  SetCheckCell(-1);
}

QVariant GroupsCheckList::ItemData(int item, int column, int role) const {
  if (role == Qt::CheckStateRole)
    return column == 0 && item < GetCount() ? QVariant(GetCheck(item) ? Qt::Checked : Qt::Unchecked) : QVariant();
  return GDataListCtrl::ItemData(item, column, role);
}

bool GroupsCheckList::ClickAt(int x, int item) {
  // With a check width of 20, x from 0 to 19 counts and 20 does not.
  if (x < 0 || x >= m_checkWidth || item < 0 || item >= GetCount()) return false;
  SetCheck(item, !GetCheck(item));
  viewport()->update();
  // Called after the flip, so the handler reads the new state.
  if (m_checked) m_checked(item);
  return true;
}

void GroupsCheckList::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The point in the list's own coordinates: the rows begin at the
    // viewport's left.
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid()) ClickAt(viewport()->mapTo(this, at).x(), index.row());
  }
  // The base list gets every press, even one that has just turned a check.
  GDataListCtrl::mousePressEvent(event);
}
