/*
 * Lays out and draws the gain/loss groups table one page at a time. PreparePrint divides the rows
 * into pages; the inherited PrintPage later calls the overrides here, SetupPage first because it
 * sets the widths and scale the others use. DrawRows fits the columns before it draws the
 * headings, so headings and cells share the same widths. Column widths are kept in hundredths of
 * an inch.
 */
#include "screens/printouts/HGroupsReportPrinter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

namespace {

constexpr int kLeft = 25;
// The gap is part of a column's width: text and rule stop this far short of the next column.
constexpr int kGap = 15;
constexpr int kFirstRow = 120;
constexpr int kReserve = 120;

struct GroupsColumn {
  const char* heading;
  int alignment;
  int landscape;
  int portrait;
};

// The order must match cells 1 to 8 of a row, as DrawRowCells pairs them by position. The widths
// add up to 925 in landscape and 815 in portrait.
const GroupsColumn kColumns[8] = {
    {"Description", platform::kPrintAlignLeft, 180, 150}, {"Adjustment", platform::kPrintAlignRight, 115, 100},
    {"Opening", platform::kPrintAlignLeft, 100, 90},      {"Adj. Date", platform::kPrintAlignLeft, 100, 90},
    {"Closing", platform::kPrintAlignLeft, 100, 90},      {"Gain/(Loss)", platform::kPrintAlignRight, 140, 120},
    {"Term", platform::kPrintAlignLeft, 60, 60},          {"Account", platform::kPrintAlignLeft, 130, 115},
};

}  // namespace

const char* const HGroupsReportPrinter::kTitle = "Gain/Loss Groups Report";
const char* const HGroupsReportPrinter::kEmptyMessage = "No Transactions Grouped";

int HGroupsReportPrinter::PreparePrint(platform::PrintDevice* device) {
  return PrepareRows(device, kFirstRow, kReserve);
}

void HGroupsReportPrinter::SetupPage() {
  const bool landscape = Landscape();
  // FitColumns alters the widths for one page's texts, so each page starts again from the table.
  m_columnWidths.clear();
  for (const GroupsColumn& column : kColumns) m_columnWidths.push_back(landscape ? column.landscape : column.portrait);
  SetupScale();
}

void HGroupsReportPrinter::DrawTitle() {
  m_device->SelectFont(platform::kPrintFont18Bold);
  m_device->TextOut(X(395), Y(32), kTitle);
}

void HGroupsReportPrinter::DrawHeader() {
  // The last argument caps the account at 20 characters when the device cannot measure text.
  DrawHeaderLine(kLeft, 125, 85, 115, 20);
}

void HGroupsReportPrinter::DrawFooter() {
  DrawFootNote(kLeft, 200);
}

void HGroupsReportPrinter::DrawColumnHeadings() {
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_x = X(kLeft);
  m_y += Y(87);
  for (size_t c = 0; c < m_columnWidths.size(); ++c) {
    const int right = m_x + X(m_columnWidths[c] - kGap);
    m_device->SetAlignment(kColumns[c].alignment);
    m_device->DrawText(m_x, m_y, right, m_y + Y(16), kColumns[c].heading);
    m_device->DrawLine(m_x, m_y + Y(17), right, m_y + Y(17));
    m_x += X(m_columnWidths[c]);
  }
}

void HGroupsReportPrinter::FitColumns(const HViewDataModel& model, size_t first, size_t end) {
  const size_t count = m_columnWidths.size();
  // A device that cannot measure keeps the layout.
  if (m_sx <= 0.0 || count == 0 || m_device->GetTextWidth("0") < 0) return;
  // What each column's widest text on the page needs, heading (bold) and
  // cells (cells 1 to 8) each in the font they are drawn with, gap included,
  // in 1/100 inch.
  auto hundredths = [this](int measured) { return static_cast<int>(std::ceil(measured / m_sx)) + kGap + 2; };
  std::vector<int> needed(count, 0);
  m_device->SelectFont(platform::kPrintFont10Bold);
  for (size_t c = 0; c < count; ++c) {
    // At 300 pixels per inch m_sx is 3, so a heading measured as 200 needs 67 + 15 + 2 = 84.
    needed[c] = hundredths(std::max(0, m_device->GetTextWidth(kColumns[c].heading)));
  }
  m_device->SelectFont(platform::kPrintFont10);
  for (size_t r = first; r < end; ++r)
    for (size_t c = 0; c < count && c + 1 < model.rows[r].size(); ++c)
      needed[c] = std::max(needed[c], hundredths(std::max(0, m_device->GetTextWidth(model.rows[r][c + 1]))));
  // The account, the last column, runs to the page's right margin; when its
  // widest name needs more, the other columns give up what their own texts
  // leave free, the widest first.
  const size_t account = count - 1;
  // Both side margins come off: a page 3300 pixels wide at 300 per inch leaves 1100 - 50 = 1050.
  // The other landscape columns take 795, so the account grows from 130 to 255.
  const int page = static_cast<int>(m_pageWidth / m_sx) - 2 * kLeft;
  int others = 0;
  for (size_t c = 0; c < account; ++c) others += m_columnWidths[c];
  m_columnWidths[account] = std::max(m_columnWidths[account], page - others);
  int missing = needed[account] - m_columnWidths[account];
  // Each pass either covers the shortage or uses up one column's spare room, so the loop ends.
  // With 45 missing and 30 and 20 to spare, it takes 30 from the first column and 15 from the
  // second.
  while (missing > 0) {
    size_t widest = count;
    for (size_t c = 0; c < account; ++c)
      if (m_columnWidths[c] > needed[c] && (widest == count || m_columnWidths[c] - needed[c] >
                                                                    m_columnWidths[widest] - needed[widest]))
        widest = c;
    // No column has room left; the account stays too narrow and DrawCell shortens its longer
    // names.
    if (widest == count) break;
    const int take = std::min(missing, m_columnWidths[widest] - needed[widest]);
    m_columnWidths[widest] -= take;
    m_columnWidths[account] += take;
    missing -= take;
  }
}

void HGroupsReportPrinter::DrawRows() {
  size_t first = 0;
  size_t end = 0;
  // The page's rows are looked up here as well as in PageRowsOrEmpty below, because the widths
  // must be settled before the headings are drawn.
  if (const HViewDataModel* rows = Model()) {
    PageRows(rows->pageStarts, rows->rows.size(), m_page, first, end);
    FitColumns(*rows, first, end);
  }
  DrawColumnHeadings();
  m_y += Y(18);
  const HViewDataModel* model = PageRowsOrEmpty(kLeft, kEmptyMessage, first, end);
  if (!model) return;
  m_device->SelectFont(platform::kPrintFont10);
  std::vector<Column> columns;
  // DrawRowCells uses only the alignment of these columns; the headings are already on the page.
  for (const GroupsColumn& column : kColumns) columns.push_back({"", column.heading, column.alignment});
  for (size_t r = first; r < end; ++r) {
    DrawRowCells(kLeft, model->rows[r], columns, kGap, 0);
    m_y += Y(17);
  }
}
