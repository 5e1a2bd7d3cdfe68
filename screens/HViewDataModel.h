#pragma once
#include <memory>
#include <string>
#include <utility>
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

  // A list printed as its screen shows it (the Transactions list): the
  // screen's column numbers of the printed columns, in the screen's order
  // from left to right. The rows hold cell 0 and then the cells of these
  // columns in ascending column number. Empty: the printer's own columns.
  std::vector<int> listColumns;
  // The totals line the screen shows over its list: the column each total
  // stands over and its text.
  std::vector<std::pair<int, std::string>> listTotals;
  // The printed columns' widths in hundredths of an inch, measured on the
  // job's first page drawn and kept for its other pages.
  std::vector<int> listWidths;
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

// The view data model of the three Schedule D reports and Form 4797: the
// short-term and long-term rows and their totals beside the printed rows.
class HScheduleDViewModel : public HViewDataModel {
 public:
  HTable shortTermRows;
  HTable longTermRows;
  std::vector<std::string> shortTermTotals;
  std::vector<std::string> longTermTotals;
};

// One laid-out line of the Gain/Loss Status Summary, in 1/600 inch.
struct HStatusSummaryNote {
  int x = 0;
  int right = 0;
  int y = 0;
  std::string text;
  // 0 left, 1 centred, 2 right.
  int alignment = 0;
  // A font kind of the print device (0 12-point bold, 1 12-point, 2 10-point
  // bold, 3 10-point, 4 18-point bold, 5 14-point bold).
  int font = 0;
};

// One transaction list of the status summary.
struct HStatusSummarySection {
  // The section's transaction rows.
  HTable rows;
  // The position of the section's anchor note; -1 while not placed.
  int first = -1;
  // The page (from 0) on which the section's rows begin; -1 while not placed.
  int last = -1;
  // Per page the section spans: the first and last rows printed on it.
  std::vector<std::pair<int, int>> marks;
  // Transaction ids whose rows are printed in bold.
  std::vector<std::string> ids;
};

// The data of one print job of the Gain/Loss Status Summary. It counts pages
// like the other models but keeps notes instead of rows.
class HStatusSummaryViewModel : public platform::PageCountModel {
 public:
  HStatusSummaryViewModel() = default;
  ~HStatusSummaryViewModel() override = default;
  HStatusSummaryViewModel(const HStatusSummaryViewModel&) = delete;
  HStatusSummaryViewModel& operator=(const HStatusSummaryViewModel&) = delete;

  int GetPageCount() const override { return static_cast<int>(pages.size()); }
  // Appends a note; returns its number (from 1).
  int AddNote(HStatusSummaryNote note) {
    notes.push_back(std::make_unique<HStatusSummaryNote>(std::move(note)));
    return static_cast<int>(notes.size());
  }

  HReportHeader header;
  // The laid-out lines, numbered from 1 in the order they were added.
  std::vector<std::unique_ptr<HStatusSummaryNote>> notes;
  // Per page the positions of its first and last notes, both included.
  std::vector<std::pair<int, int>> pages;
  // The five transaction lists of the report.
  HStatusSummarySection sections[5];
};
