#pragma once
#include <functional>

#include "ui/controls/GDataListCtrl.h"

// The groups list of the Reports screen: a report list whose first column
// also shows each row's check (kept beside the rows, so no cell changes). A
// left click left of the check width on an item turns its check and tells
// the owner; any other click selects as the list does.
class GroupsCheckList : public GDataListCtrl {
 public:
  explicit GroupsCheckList(int checkWidth, QWidget* parent = nullptr);
  // Called with the item after a click turned its check.
  void SetCheckedHandler(std::function<void(int item)> handler) { m_checked = std::move(handler); }
  // A click at x (list coordinates) on the item: true when it turned the
  // check.
  bool ClickAt(int x, int item);

 protected:
  QVariant ItemData(int item, int column, int role) const override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int m_checkWidth;
  std::function<void(int)> m_checked;
};
