#include "screens/printouts/HManualLotsPrinter.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

namespace {

constexpr int kLeft = 20;
constexpr int kGap = 10;
constexpr int kFirstRow = 190;
constexpr int kReserve = 120;
constexpr size_t kSymbolCell = 3;
constexpr int kRowHeight = 17;
constexpr int kMaxAccountLines = 3;
constexpr int kRightMargin = 40;

struct LotsColumn {
  const char* upper;
  const char* lower;
  int alignment;
  int width;
  int widthWithoutSymbol;  // 0: left out without Symbol
};

const LotsColumn kColumns[12] = {
    {"", "No.", platform::kPrintAlignRight, 50, 50},       {"", "Date", platform::kPrintAlignLeft, 95, 95},
    {"", "Symbol", platform::kPrintAlignLeft, 80, 0},      {"", "Action", platform::kPrintAlignLeft, 125, 135},
    {"Open/", "Close", platform::kPrintAlignLeft, 80, 80}, {"", "Quantity", platform::kPrintAlignRight, 135, 155},
    {"", "Price", platform::kPrintAlignRight, 85, 95},     {"", "Comm.", platform::kPrintAlignRight, 68, 75},
    {"", "Fees", platform::kPrintAlignRight, 67, 75},      {"", "Amount", platform::kPrintAlignRight, 115, 130},
    {"", "Account", platform::kPrintAlignLeft, 95, 105},   {"", "ID", platform::kPrintAlignRight, 50, 50},
};

const char* const kTitles[14] = {
    "Not Grouped \u2013 All (excluded from Tax Reports)",
    "Not Grouped - Sells & Buys to Cover",
    "Not Grouped - Sells & Short Sells",
    "Not Grouped - Buys & Short Sells",
    "Not Grouped - Buys & Buys to Covers",
    "Grouped \u2013 All (included in Tax Reports)",
    "Grouped - Sells & Buys to Cover",
    "Grouped - Sells & Short Sells",
    "Grouped - Buys & Short Sells",
    "Grouped - Buys & Buys to Covers",
    "Grouped - Options",
    "Exercised - Amounts became a Basis Adj.",
    "Assigned - Amounts became a Basis Adj.",
    "Journaled Out - Amounts removed from QM",
};

}  // namespace

const char* const HManualLotsPrinter::kEmptyMessage = "No Transactions Available";

std::string HManualLotsPrinter::Title(int viewKind) {
  return viewKind >= 0 && viewKind < 14 ? kTitles[viewKind] : std::string();
}

void HManualLotsPrinter::GetColumns(int displayMode, std::vector<Column>& columns, std::vector<int>& widths) {
  columns.clear();
  widths.clear();
  const bool bySymbol = displayMode == ModeTypeBySymbol;
  for (const LotsColumn& column : kColumns) {
    const int width = bySymbol ? column.widthWithoutSymbol : column.width;
    if (width == 0) continue;
    columns.push_back({column.upper, column.lower, column.alignment});
    widths.push_back(width);
  }
}

int HManualLotsPrinter::PreparePrint(platform::PrintDevice* device) {
  return PrepareRows(device, kFirstRow, kReserve);
}

int HManualLotsPrinter::PrepareLots(platform::PrintDevice* device, int displayMode) {
  if (!device) return 1;
  m_device = device;
  m_displayMode = displayMode;
  HViewDataModel* model = Model();
  if (!model) return 0;
  SetupPage();
  m_device->SelectFont(platform::kPrintFont10);
  // A page takes rows while its counter stays within the limit, always at
  // least one; each row moves it by 17 a line.
  const int limit = PageLimit(device) - kReserve;
  const size_t count = model->rows.size();
  size_t row = 0;
  while (row < count) {
    model->pageStarts.push_back(static_cast<int>(row));
    int counter = kFirstRow;
    do {
      const HRow& cells = model->rows[row];
      counter += kRowHeight * RowLines(cells, SkipsSymbol(cells));
      ++row;
    } while (row < count && counter <= limit);
  }
  return 0;
}

bool HManualLotsPrinter::SkipsSymbol(const HRow& row) const {
  // A row that still carries its Symbol cell in the "By Symbol" mode has
  // that cell passed over, so the other cells stay under their headings.
  return m_displayMode == ModeTypeBySymbol && row.size() > m_columns.size() + 1;
}

std::vector<std::string> HManualLotsPrinter::CellLines(const HRow& row, size_t c, bool skipSymbol) const {
  size_t cell = c + 1;
  if (skipSymbol && cell >= kSymbolCell) ++cell;
  const std::string text = cell < row.size() ? row[cell] : std::string();
  if (c >= m_columns.size() || c >= m_columnWidths.size()) return {text};
  const int width = X(m_columnWidths[c] - kGap);
  const std::string& name = m_columns[c].lower;
  if (name == "Account") {
    // Measured where the device can; else the estimate's lines, the name on
    // the first.
    if (m_device->GetTextWidth(text) < 0) {
      std::vector<std::string> lines(
          static_cast<size_t>(EstimatedTextLines(text, m_columnWidths[c] - kGap, kMaxAccountLines)));
      lines.front() = text;
      return lines;
    }
    return WrapText(*m_device, text, width, kMaxAccountLines);
  }
  if (name == "Quantity") {
    const size_t of = text.find(" (of ");
    const int measured = m_device->GetTextWidth(text);
    const bool fits = measured >= 0 ? measured <= width
                                    : EstimatedTextLines(text, m_columnWidths[c] - kGap, 2) == 1;
    if (of == std::string::npos || fits) return {text};
    return {text.substr(0, of), text.substr(of + 1)};
  }
  return {text};
}

int HManualLotsPrinter::RowLines(const HRow& row, bool skipSymbol) const {
  int lines = 1;
  for (size_t c = 0; c < m_columns.size(); ++c)
    if (m_columns[c].lower == "Account" || m_columns[c].lower == "Quantity")
      lines = std::max(lines, static_cast<int>(CellLines(row, c, skipSymbol).size()));
  return lines;
}

void HManualLotsPrinter::SetupPage() {
  GetColumns(m_displayMode, m_columns, m_columnWidths);
  SetupScale();
  // The room the page has beyond the columns goes to the account names, up
  // to a right margin of 40 hundredths of an inch, inside what printers
  // print.
  if (m_sx <= 0.0) return;
  int used = kLeft;
  for (int width : m_columnWidths) used += width;
  const int room = static_cast<int>(m_pageWidth / m_sx) - kRightMargin - used;
  for (size_t c = 0; c < m_columns.size() && c < m_columnWidths.size() && room > 0; ++c)
    if (m_columns[c].lower == "Account") m_columnWidths[c] += room;
}

void HManualLotsPrinter::DrawTitle() {
  DrawCentredTitle(Title(m_viewKind), 20, Y(30));
}

void HManualLotsPrinter::DrawHeader() {
  DrawHeaderLine(kLeft, 120, 110, 110);
}

void HManualLotsPrinter::DrawFooter() {
  // The foot note's left edge is the rows' 20 hundredths of an inch, inside
  // the printable area at any resolution.
  DrawFootNote(kLeft, 200);
}

void HManualLotsPrinter::DrawRows() {
  DrawListHeadings(kLeft, kGap, 0);
  size_t first = 0;
  size_t end = 0;
  const HViewDataModel* model = PageRowsOrEmpty(kLeft, kEmptyMessage, first, end);
  if (!model) return;
  for (size_t r = first; r < end; ++r) {
    const HRow& row = model->rows[r];
    const bool skipSymbol = SkipsSymbol(row);
    const int lines = RowLines(row, skipSymbol);
    // Each cell under its heading; an account or quantity that needs more
    // room goes on to the row's further lines.
    int x = X(kLeft);
    for (size_t c = 0; c < m_columns.size() && c < m_columnWidths.size(); ++c) {
      // A short row ends with its last cell.
      if (c + 1 + (skipSymbol && c + 1 >= kSymbolCell ? 1 : 0) >= row.size()) break;
      const int right = x + X(m_columnWidths[c] - kGap);
      m_device->SetAlignment(m_columns[c].alignment);
      const std::vector<std::string> parts = CellLines(row, c, skipSymbol);
      for (size_t i = 0; i < parts.size(); ++i) {
        const int top = m_y + Y(kRowHeight) * static_cast<int>(i);
        DrawCell(x, top, right, top + Y(kRowHeight), parts[i], m_columns[c].alignment);
      }
      x += X(m_columnWidths[c]);
    }
    m_y += Y(kRowHeight) * lines;
  }
  // Under the rows of the last page, the totals the screen shows: quantity,
  // commission, fees and amount under their columns.
  if (end != model->rows.size() || model->texts.size() != 4) return;
  static const char* const kTotalColumns[4] = {"Quantity", "Comm.", "Fees", "Amount"};
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_device->SetAlignment(platform::kPrintAlignRight);
  m_y += Y(4);
  int x = kLeft;
  int firstTotal = -1;
  for (size_t c = 0; c < m_columns.size() && c < m_columnWidths.size(); ++c) {
    for (int t = 0; t < 4; ++t) {
      if (m_columns[c].lower != kTotalColumns[t]) continue;
      if (firstTotal < 0) firstTotal = x;
      const int right = x + m_columnWidths[c] - kGap;
      m_device->DrawLine(X(x), m_y, X(right), m_y);
      DrawCell(X(x), m_y + Y(2), X(right), m_y + Y(19), model->texts[static_cast<size_t>(t)],
               platform::kPrintAlignRight);
    }
    x += m_columnWidths[c];
  }
  if (firstTotal > kLeft) DrawCell(X(kLeft), m_y + Y(2), X(firstTotal - kGap), m_y + Y(19), "Total:",
                                   platform::kPrintAlignRight);
}
