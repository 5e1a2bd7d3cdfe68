#include "screens/printouts/HGroupsReportPrinter.h"

#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

namespace {

constexpr int kLeft = 25;
constexpr int kGap = 15;
constexpr int kFirstRow = 120;
constexpr int kReserve = 120;

struct GroupsColumn {
  const char* heading;
  int alignment;
  int landscape;
  int portrait;
};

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
  if (!device) return 1;
  m_device = device;
  PaginateRows(device, kFirstRow, kReserve);
  return 0;
}

int HGroupsReportPrinter::PrintPage(platform::PrintDevice* device, int displayMode, int /*viewKind*/) {
  if (!device) return 1;
  m_device = device;
  m_displayMode = displayMode;
  SetupPage();
  DrawTitle();
  DrawHeader();
  DrawFooter();
  DrawRows();
  return 0;
}

void HGroupsReportPrinter::SetupPage() {
  const bool landscape = Landscape();
  m_columnWidths.clear();
  for (const GroupsColumn& column : kColumns) m_columnWidths.push_back(landscape ? column.landscape : column.portrait);
  SetupScale();
}

void HGroupsReportPrinter::DrawTitle() {
  m_device->SelectFont(platform::kPrintFont18Bold);
  m_device->TextOut(X(395), Y(32), kTitle);
}

void HGroupsReportPrinter::DrawHeader() {
  const HViewDataModel* model = Model();
  HReportHeader header;
  if (model) header = model->header;
  const int R = Landscape() ? 310 : 0;
  const int P = Landscape() ? 760 : 0;
  m_device->SelectFont(platform::kPrintFont12);
  const int accountEnd = DrawLabel(X(kLeft), m_y + Y(29), "Account:");
  const int rangeEnd = DrawLabel(X(kLeft + R), m_y + Y(29), "Range:");
  const int printedEnd = DrawLabel(X(kLeft + P), m_y + Y(29), "Printed:");
  m_device->SelectFont(platform::kPrintFont14Bold);
  m_device->TextOut(ValueX(X(125), accountEnd), m_y + Y(30), Shorten(header.account, 20));
  m_device->TextOut(ValueX(X(85 + R), rangeEnd), m_y + Y(30), header.period);
  m_device->TextOut(ValueX(X(115 + P), printedEnd), m_y + Y(30), DateToText(header.datePrinted));
}

void HGroupsReportPrinter::DrawFooter() {
  DrawFooterAt(X(kLeft), m_pageHeight - Y(80), m_pageWidth - X(200), m_pageHeight - Y(60), m_pageWidth - X(180),
               m_pageHeight - Y(80));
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

void HGroupsReportPrinter::DrawRows() {
  DrawColumnHeadings();
  m_y += Y(18);
  const HViewDataModel* model = Model();
  size_t first = 0;
  size_t end = 0;
  if (model) PageRows(model->pageStarts, model->rows.size(), m_page, first, end);
  if (first == end) {
    if (m_page == 1) {
      m_device->SelectFont(platform::kPrintFont12Bold);
      m_device->TextOut(X(kLeft), m_y + Y(16), kEmptyMessage);
    }
    return;
  }
  m_device->SelectFont(platform::kPrintFont10);
  std::vector<Column> columns;
  for (const GroupsColumn& column : kColumns) columns.push_back({"", column.heading, column.alignment});
  for (size_t r = first; r < end; ++r) {
    DrawRowCells(kLeft, model->rows[r], columns, kGap, 0);
    m_y += Y(17);
  }
}
