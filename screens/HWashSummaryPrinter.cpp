#include "screens/HWashSummaryPrinter.h"

#include <algorithm>
#include <string>

#include "core/TextConv.h"
#include "screens/HViewDataModel.h"
#include "screens/printouts/HPrinterBase.h"

namespace {

// Positions are in hundredths of an inch.
constexpr int kUsableHeightLandscape = 820;
constexpr int kUsableHeightPortrait = 1000;
constexpr int kPageReserve = 100;
constexpr int kFirstRowCounter = 120;
constexpr int kRowHeight = 17;
constexpr int kLeft = 25;
constexpr int kCellGap = 15;

struct WashColumn {
  const char* line1;
  const char* line2;
  int width;
  int alignment;
};

// Cells 1 to 11; cell 7 is not printed (width 0).
const WashColumn kColumns[11] = {
    {"", "Security", 95, platform::kPrintAlignLeft},
    {"", "Quantity", 140, platform::kPrintAlignRight},
    {"", "Opened", 88, platform::kPrintAlignLeft},
    {"", "Basis Adj.", 105, platform::kPrintAlignRight},
    {"", "Account", 100, platform::kPrintAlignLeft},
    {"", "Closed", 88, platform::kPrintAlignLeft},
    {"", "", 0, platform::kPrintAlignRight},
    {"Wash", "Trigger", 88, platform::kPrintAlignRight},
    {"Trigger", "Account", 100, platform::kPrintAlignLeft},
    {"", "Washed Amt.", 115, platform::kPrintAlignRight},
    {"Actual", "Deferred Loss", 128, platform::kPrintAlignRight},
};
constexpr size_t kHiddenCell = 7;
constexpr size_t kStyleCell = 12;

HWashSaleViewModel* ModelOf(platform::PrintDevice* device) {
  return dynamic_cast<HWashSaleViewModel*>(device->GetPrintModel());
}

std::string TextAt(const std::vector<std::string>& texts, size_t i) {
  return i < texts.size() ? texts[i] : std::string();
}

// The account cells (Account, Trigger Account): printed whole, on as many
// lines of the row as they need.
constexpr size_t kAccountCells[2] = {5, 9};
constexpr int kMaxAccountLines = 3;
bool IsAccountCell(size_t cell) { return cell == kAccountCells[0] || cell == kAccountCells[1]; }

// The lines of a row: those its longest account name takes.
int RowLines(const HRow& row) {
  int lines = 1;
  for (size_t cell : kAccountCells)
    lines = std::max(lines, EstimatedTextLines(TextAt(row, cell), kColumns[cell - 1].width - kCellGap,
                                               kMaxAccountLines));
  return lines;
}

}  // namespace

HWashSummaryPrinter::HWashSummaryPrinter() {
  for (const WashColumn& column : kColumns) m_columnWidths.push_back(column.width);
}

int HWashSummaryPrinter::PreparePrint(platform::PrintDevice* device) {
  if (!device) return 1;
  m_device = device;
  HWashSaleViewModel* model = ModelOf(device);
  if (!model) return 0;
  const bool landscape = device->GetOrientation() == platform::kPrintLandscape;
  const int limit = (landscape ? kUsableHeightLandscape : kUsableHeightPortrait) - kPageReserve;
  // A page takes rows while its counter stays within the limit, always at
  // least one; a row of one line moves the counter by 17 and a row whose
  // account names need more lines by 17 a line, taken only when it ends
  // where a row of one line may end.
  const size_t count = model->rows.size();
  std::vector<int> heights(count);
  for (size_t r = 0; r < count; ++r) heights[r] = kRowHeight * RowLines(model->rows[r]);
  size_t row = 0;
  while (row < count) {
    model->pageStarts.push_back(static_cast<int>(row));
    int counter = kFirstRowCounter;
    do {
      counter += heights[row];
      ++row;
    } while (row < count && counter + heights[row] <= limit + kRowHeight);
  }
  // The last page also holds the subtotal and the carried line: its rows
  // (from 145 down) and those 68 below them end above the foot note at H - 80.
  if (!model->pageStarts.empty() && device->GetLogPixelsY() > 0) {
    const int footerTop = static_cast<int>(device->GetPhysicalHeight() * 100LL / device->GetLogPixelsY()) - 80;
    const int room = footerTop - 145 - 68;
    size_t r = static_cast<size_t>(model->pageStarts.back());
    int used = 0;
    for (const size_t last = r; r < count; ++r) {
      used += heights[r];
      if (used > room && r > last) break;
    }
    if (r < count) model->pageStarts.push_back(static_cast<int>(r));
  }
  return 0;
}

int HWashSummaryPrinter::Print(platform::PrintDevice* device) {
  if (!device) return 1;
  m_device = device;
  const HWashSaleViewModel* model = ModelOf(device);
  SetupPage();
  PrintTitle();
  PrintHeader(model);
  PrintFooter(model);
  PrintColumnHeadings();
  PrintBody(model);
  return 0;
}

void HWashSummaryPrinter::SetupPage() {
  SetupScale();
}

void HWashSummaryPrinter::PrintTitle() {
  m_device->SelectFont(platform::kPrintFont18Bold);
  m_device->TextOut(X(395), Y(32), "Wash Sale Event Summary");
}

void HWashSummaryPrinter::PrintHeader(const HWashSaleViewModel* model) {
  HReportHeader header;
  if (model) header = model->header;
  // Without a device that measures, the account is cut after 17 of more
  // than 20 characters; with one, it is printed whole, on a second line when
  // it would reach "Range:".
  std::string account = header.account;
  if (Utf8Length(account) > 20) account = Utf8Left(account, 17) + "...";

  m_device->SelectFont(platform::kPrintFont12);
  m_device->TextOut(X(25), m_y + Y(29), "Account:");
  m_device->TextOut(X(335), m_y + Y(29), "Range:");
  m_device->TextOut(X(785), m_y + Y(29), "Printed:");
  m_device->SelectFont(platform::kPrintFont14Bold);
  DrawHeaderValue(X(125), m_y + Y(30), X(335) - X(10), Y(20), header.account, account, 2);
  m_device->TextOut(X(395), m_y + Y(30), header.period);
  m_device->TextOut(X(875), m_y + Y(30), DateToText(header.datePrinted));
}

void HWashSummaryPrinter::PrintFooter(const HWashSaleViewModel* /*model*/) {
  DrawFooterAt(X(kLeft), m_pageHeight - Y(80), m_pageWidth - X(200), m_pageHeight - Y(60), m_pageWidth - X(180),
               m_pageHeight - Y(60));
}

void HWashSummaryPrinter::PrintColumnHeadings() {
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_y += Y(87);
  m_x = X(kLeft);
  for (size_t c = 0; c < m_columnWidths.size(); ++c) {
    if (c + 1 == kHiddenCell) continue;
    const WashColumn& column = kColumns[c];
    const int right = m_x + X(m_columnWidths[c] - kCellGap);
    m_device->SetAlignment(column.alignment);
    m_device->DrawText(m_x, m_y - Y(16), right, m_y, column.line1);
    m_device->DrawText(m_x, m_y, right, m_y + Y(16), column.line2);
    m_device->DrawLine(m_x, m_y + Y(17), right, m_y + Y(17));
    m_x += X(m_columnWidths[c]);
  }
}

void HWashSummaryPrinter::PrintBody(const HWashSaleViewModel* model) {
  m_y += Y(18);
  const size_t count = model ? model->rows.size() : 0;
  if (count == 0) {
    if (m_page == 1) {
      m_device->SelectFont(platform::kPrintFont12Bold);
      m_device->TextOut(X(kLeft), m_y + Y(16), "No wash sales data available");
    }
    return;
  }
  const auto& starts = model->pageStarts;
  if (m_page < 1 || static_cast<size_t>(m_page) > starts.size()) return;
  const size_t first = static_cast<size_t>(starts[m_page - 1]);
  size_t end = static_cast<size_t>(m_page) < starts.size() ? static_cast<size_t>(starts[m_page]) : count;
  if (end > count) end = count;
  for (size_t r = first; r < end; ++r) {
    const HRow& row = model->rows[r];
    const bool normal = kStyleCell < row.size() && row[kStyleCell] == "Y";
    m_device->SelectFont(normal ? platform::kPrintFont10 : platform::kPrintFont10Bold);
    m_x = X(kLeft);
    const int lines = RowLines(row);
    for (size_t c = 0; c < m_columnWidths.size(); ++c) {
      if (c + 1 == kHiddenCell) continue;
      m_device->SetAlignment(kColumns[c].alignment);
      const int right = m_x + X(m_columnWidths[c] - kCellGap);
      if (IsAccountCell(c + 1)) {
        const std::vector<std::string> parts = WrapText(*m_device, TextAt(row, c + 1), right - m_x, lines);
        for (size_t i = 0; i < parts.size(); ++i) {
          const int top = m_y + Y(17) * static_cast<int>(i);
          m_device->DrawText(m_x, top, right, top + Y(17), parts[i]);
        }
      } else {
        DrawCell(m_x, m_y, right, m_y + Y(17), TextAt(row, c + 1), kColumns[c].alignment);
      }
      m_x += X(m_columnWidths[c]);
    }
    m_y += Y(17) * lines;
  }
  if (end == count) PrintTotals(model);
}

void HWashSummaryPrinter::PrintTotals(const HWashSaleViewModel* model) {
  // Negative amounts in parentheses, like the rows above them.
  std::vector<std::string> totals = model->totalsTexts;
  for (std::string& text : totals) FormatNegativeParens(text);
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_device->SetAlignment(platform::kPrintAlignRight);
  m_y += Y(17);
  const int bottom = m_y + Y(17);
  m_device->DrawText(X(kLeft), m_y, X(333), bottom, "Subtotal:");
  // In the boxes of the Basis Adj., Washed Amt. and Actual Deferred Loss
  // columns, so that no box reaches into another.
  m_device->DrawText(X(348), m_y, X(438), bottom, TextAt(totals, 0));
  m_device->DrawText(X(829), m_y, X(929), bottom, TextAt(totals, 1));
  m_device->DrawText(X(944), m_y, X(1057), bottom, TextAt(totals, 2));

  m_y += Y(34);
  const int lineBottom = m_y + Y(17);
  m_device->DrawText(X(55), m_y, X(235), lineBottom, "Beginning Loss Carried: ");
  m_device->DrawText(X(255), m_y, X(345), lineBottom, TextAt(totals, 3));
  m_device->DrawText(X(405), m_y, X(585), lineBottom, "Ending Loss Carried: ");
  m_device->DrawText(X(605), m_y, X(695), lineBottom, TextAt(totals, 4));
  m_device->DrawText(X(755), m_y, X(935), lineBottom, "Basis Adj. Carried In: ");
  m_device->DrawText(X(955), m_y, X(1045), lineBottom, TextAt(totals, 5));
}
