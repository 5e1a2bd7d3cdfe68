#pragma once
#include <functional>

#include "ui/controls/GCheckListCtrl.h"

// The check-box list of the import's column designation: a heading click on
// a column's check image toggles the image (and with it the column's checks)
// without selecting anything; a click elsewhere on the heading of a column
// from the third on, while the list selects columns by heading clicks,
// selects that column (or deselects it when it is the selected one) and tells
// the owner. The list never sorts on a heading click.
class GColumnSelectListCtrl : public GCheckListCtrl {
 public:
  // The code of the owner's column-selected notification.
  static constexpr int kColumnSelectedCode = 1025;

  explicit GColumnSelectListCtrl(QWidget* parent = nullptr);

  // The owner's handler: the list's selected column changed by a click.
  void SetColumnSelectedHandler(std::function<void()> handler) { m_columnSelected = std::move(handler); }

  // A heading click: the column and the press's offset into its section
  // (the horizontal scroll position included).
  void OnColumnHeaderClick(int column, int offsetInSection);

 private:
  std::function<void()> m_columnSelected;
};
