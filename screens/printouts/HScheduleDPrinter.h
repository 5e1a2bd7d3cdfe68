#pragma once
#include <string>
#include <vector>

#include "core/HTable.h"
#include "screens/printouts/HPrinterBase.h"

class HScheduleDViewModel;

// Prints the Schedule D-1 reports (views 0 to 2: Part I short term, Part II
// long term, each with its subtotal) and Form 4797 (view 3: one list with one
// subtotal) from the Schedule D view data model. Six columns, or seven with
// the post-May-5 column. It paginates its two tables itself.
class HScheduleDPrinter : public HPrinterBase {
 public:
  HScheduleDPrinter() = default;
  ~HScheduleDPrinter() override = default;

  // The prepare pass: first row at 200, bottom reserve 160, 100 more at the
  // part break. 1 without a device, else 0.
  int PreparePrint(platform::PrintDevice* device, int displayMode, int viewKind);
  // Draws the device's current page; set m_postMay5 first. Amount cells of
  // the printed rows are rewritten in place (negative amounts in
  // parentheses); a second print gives the same page. 1 without a device,
  // else 0.
  int PrintPage(platform::PrintDevice* device, int displayMode, int viewKind);

  int m_viewKind = 0;
  int m_displayMode = 0;
  int m_leftMargin = 20;
  int m_isForm4797 = 0;
  int m_columnGap = 13;
  bool m_postMay5 = false;

  static const char* const kPartI;
  static const char* const kPartII;
  static const char* const kForm4797Part;
  static const char* const kEmpty;

 private:
  void SetupPage();
  void DrawTitle();
  void DrawHeader();
  void DrawFooter();
  void DrawPartHeading();
  void DrawBody();
  void GetColumns(std::vector<Column>& columns) const;
  void DrawColumnHeadings();
  void DrawRows();
  void DrawSubtotal(const HTable& rows, const std::vector<std::string>& totals, const char* label);
  // The first row of the page in the joined sequence of both tables.
  size_t FirstRow() const;
  size_t RowCount() const;

  HScheduleDViewModel* m_model = nullptr;
  std::vector<Column> m_columns;
};
