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
  return PrepareRows(device, kFirstRow, kReserve);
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

void HGroupsReportPrinter::DrawRows() {
  DrawColumnHeadings();
  m_y += Y(18);
  size_t first = 0;
  size_t end = 0;
  const HViewDataModel* model = PageRowsOrEmpty(kLeft, kEmptyMessage, first, end);
  if (!model) return;
  m_device->SelectFont(platform::kPrintFont10);
  std::vector<Column> columns;
  for (const GroupsColumn& column : kColumns) columns.push_back({"", column.heading, column.alignment});
  for (size_t r = first; r < end; ++r) {
    DrawRowCells(kLeft, model->rows[r], columns, kGap, 0);
    m_y += Y(17);
  }
}
