#pragma once
#include <string>
#include <vector>

#include "core/HReportHeader.h"
#include "core/HTable.h"
#include "platform/PrintDevice.h"

// The data of one print job: the view makes a fresh one for each job and hands
// it to the print device; the page fills the rows, texts and header, and the
// printer's prepare pass appends the page starts.
class HViewDataModel : public platform::PageCountModel {
 public:
  HViewDataModel() = default;
  ~HViewDataModel() override = default;
  HViewDataModel(const HViewDataModel&) = delete;
  HViewDataModel& operator=(const HViewDataModel&) = delete;

  // The number of page starts.
  int GetPageCount() const override { return static_cast<int>(pageStarts.size()); }

  // Appends the page starts of the rows: each page's row counter starts at
  // firstRow and grows by rowHeight per row; a page takes rows while the
  // counter stays within limit (always at least one row).
  void Paginate(int firstRow, int rowHeight, int limit) {
    const size_t count = rows.size();
    size_t row = 0;
    while (row < count) {
      pageStarts.push_back(static_cast<int>(row));
      int counter = firstRow;
      do {
        ++row;
        counter += rowHeight;
      } while (row < count && counter <= limit);
    }
  }

  // One entry per page: the position of the page's first row.
  std::vector<int> pageStarts;
  // The rows to print, as shown.
  HTable rows;
  // Extra texts a screen hands to its printer (the Form 6781 report: the
  // subtotal of each amount column).
  std::vector<std::string> texts;
  // The print labels.
  HReportHeader header;
};

// The view data model of the Wash Sale Event Summary.
class HWashSaleViewModel : public HViewDataModel {
 public:
  // The texts copied from the screen's total fields: the subtotals of the
  // Basis Adj., Washed Amt. and Actual Deferred Loss columns, then the
  // beginning loss carried, the ending loss carried and the basis adjustment
  // carried in.
  std::vector<std::string> totalsTexts;
};
