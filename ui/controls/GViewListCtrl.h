#pragma once
#include "ui/controls/GDataListCtrl.h"

// The main list of the performance, groups and transactions views: a report
// list sorted by two columns at once. Heading clicks walk a fixed cycle of
// primary and secondary columns and directions; the rows are then sorted
// stably by the secondary column and then by the primary one, so that rows
// equal in the primary column stay in secondary order. The header shows both
// arrows, labelled "1" and "2".
class GViewListCtrl : public GDataListCtrl {
 public:
  explicit GViewListCtrl(QWidget* parent = nullptr);

  // Sorts the display order by one column alone, stably (a column below 0
  // does nothing), then places the follow rows and writes the numbering.
  virtual void SortByColumn(int column, bool ascending);
  void OnColumnClick(int column) override;

 protected:
  void SortRows() override;
};
