#include "performance/HPerfPrinter.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "performance/HChartControl.h"
#include "screens/HViewDataModel.h"

namespace {

// The decimals of a percentage cell ("27.47%" 2, "110.3%" 1, "5%" 0); -1 for
// any other text.
int PercentDecimals(const std::string& text) {
  if (text.size() < 2 || text.back() != '%') return -1;
  const std::string number = text.substr(0, text.size() - 1);
  if (number.find_first_not_of("-.0123456789") != std::string::npos) return -1;
  if (number.find_first_of("0123456789") == std::string::npos) return -1;
  const size_t dot = number.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
}

// A percentage cell written with the decimals given; a zero too ("0.00%").
std::string PercentWithDecimals(const std::string& text, int decimals) {
  const double value = StrToDouble(text.substr(0, text.size() - 1));
  if (value != 0.0) return FormatNumber(value, false, decimals, false) + "%";
  return (decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : std::string("0")) + "%";
}

constexpr int kLeft = platform::kPrintAlignLeft;
constexpr int kRight = platform::kPrintAlignRight;

// One printed column: its heading lines, alignment and widths in hundredths
// of an inch. A portrait width of 0 means the portrait layout has none.
struct PerfColumn {
  const char* line1;
  const char* line2;
  int alignment;
  int landscape;
  int portrait;
};

// Risk monitors (views 0 and 1).
const std::vector<PerfColumn> kRiskColumns = {
    {"", "Symbol", kLeft, 90, 80},     {"", "Description", kLeft, 140, 130}, {"", "Qty", kRight, 75, 85},
    {"", "Stop", kRight, 75, 85},      {"", "Entry", kRight, 85, 85},        {"", "Mkt.", kRight, 75, 85},
    {"", "Goal", kRight, 85, 85},      {"", "Moved", kRight, 85, 85},        {"", "Gain/Loss", kRight, 115, 90},
    {"", "(G/L)/RP", kRight, 75, 85},  {"% Risk", "Used", kRight, 90, 0},
};

// Options return on investment (view 2).
const std::vector<PerfColumn> kRoiColumns = {
    {"", "Option", kLeft, 120, 100},          {"", "Description", kLeft, 140, 120},
    {"", "Option Price", kRight, 110, 90},    {"Underlying", "Stock", kLeft, 120, 100},
    {"", "Stock Price", kRight, 110, 90},     {"", "Strike", kRight, 110, 90},
    {"", "ROI (if expired)", kRight, 125, 100}, {"", "ROI (if assigned)", kRight, 125, 100},
};

// Unrealized gain/loss (view 3); the portrait widths outside By Symbol.
const std::vector<PerfColumn> kUnrealizedColumns = {
    {"", "Symbol", kLeft, 90, 80},      {"", "Description", kLeft, 90, 60}, {"", "Qty.", kRight, 80, 90},
    {"", "Price", kRight, 80, 60},      {"", "Qty*Price", kRight, 120, 50}, {"Mkt. ", "Price", kRight, 80, 75},
    {"Mkt. ", "Value", kRight, 120, 75}, {"", "Gain/(Loss)", kRight, 125, 75}, {"", "%Change", kRight, 110, 90},
    {"", "(G/L)/RP", kRight, 90, 75},
};
// Its portrait widths in By Symbol mode; the last two columns have none.
const std::vector<int> kUnrealizedBySymbolPortrait = {80, 80, 70, 70, 80, 80, 100, 70, 0, 0};

// Unrealized gain/loss, options view (view 4).
const std::vector<PerfColumn> kOptionUnrealizedColumns = {
    {"", "Symbol", kLeft, 110, 120},      {"", "Description", kLeft, 80, 150}, {"", "Qty.", kRight, 75, 80},
    {"", "Price", kRight, 75, 90},        {"", "Mkt.", kRight, 75, 110},       {"", "Sales", kRight, 100, 110},
    {"", "Cost", kRight, 100, 110},       {"Stock", "(G/L)", kRight, 120, 110}, {"Option", "(G/L)", kRight, 120, 110},
    {"", "% Change", kRight, 80, 110},    {"", "(G/L)/RP", kRight, 75, 0},
};

// Realized gain/loss summary (view 5): no portrait widths. In By Symbol mode
// the "Symbol" column is left out and the others take the first ten widths.
const std::vector<PerfColumn> kSummaryColumns = {
    {"", "Desc.", kLeft, 107, 0},        {"", "Symbol", kLeft, 90, 0},       {"Date", "Closed", kLeft, 90, 0},
    {"", "Quantity", kRight, 90, 0},     {"", "Sales", kRight, 100, 0},      {"", "Cost", kRight, 100, 0},
    {"", "Comm.", kRight, 90, 0},        {"", "Comm. (%)", kRight, 90, 0},   {"Gain/", "(Loss) ($)", kRight, 110, 0},
    {"Gain/", "(Loss) (%)", kRight, 90, 0}, {"", "ID", kLeft, 50, 0},
};
constexpr size_t kSummarySymbolColumn = 1;

// Realized gain/loss details (view 6).
const std::vector<PerfColumn> kDetailsColumns = {
    {"", "Symbol", kLeft, 70, 70},     {"", "Qty.", kRight, 60, 80},         {"", "Sales", kRight, 120, 60},
    {"Sale", "Date", kLeft, 80, 70},   {"Sale", "ID", kRight, 40, 60},       {"", "Cost", kRight, 120, 50},
    {"Cost", "Date", kLeft, 80, 70},   {"Cost", "ID", kRight, 40, 60},       {"", "Comm.", kRight, 70, 60},
    {"", "(Gain/Loss)", kRight, 120, 50}, {"", "% Change", kRight, 80, 60}, {"", "(G/L)/RP", kRight, 70, 70},
};

// Realized gain/loss details, options view (view 8).
const std::vector<PerfColumn> kOptionDetailsColumns = {
    {"", "Symbol", kLeft, 70, 70},      {"", "Qty.", kRight, 60, 80},        {"", "Sales", kRight, 105, 60},
    {"Sale", "Date", kLeft, 80, 70},    {"Sale", "ID", kRight, 40, 60},      {"", "Cost", kRight, 105, 50},
    {"Cost", "Date", kLeft, 80, 70},    {"Cost", "ID", kRight, 40, 60},      {"", "Comm.", kRight, 60, 60},
    {"Stock", "(G/L)", kRight, 105, 50}, {"Option", "(G/L)", kRight, 105, 60}, {"", "% Change", kRight, 80, 70},
    {"", "(G/L)/RP", kRight, 70, 70},
};

// Realized gain/loss summary, options view (view 7). Its last column's
// portrait width of 0 counts as none.
const std::vector<PerfColumn> kOptionSummaryColumns = {
    {"Date", "Closed", kLeft, 90, 90},     {"", "Symbol", kLeft, 100, 120},    {"", "Description", kLeft, 100, 150},
    {"", "Qty.", kRight, 80, 80},          {"", "Sales", kRight, 120, 90},     {"", "Cost", kRight, 120, 110},
    {"Stock", "(G/L)", kRight, 120, 110},  {"Option", "(G/L)", kRight, 120, 110}, {"", "% Change", kRight, 85, 110},
    {"", "(G/L)/RP", kRight, 85, 0},
};

const std::vector<PerfColumn>* ColumnsOf(int viewType) {
  switch (viewType) {
    case PerfViewTypeOpenRisk:
    case PerfViewTypeWatchRisk: return &kRiskColumns;
    case PerfViewTypeOptionsROI: return &kRoiColumns;
    case PerfViewTypeUnreal: return &kUnrealizedColumns;
    case PerfViewTypeOptionRisk: return &kOptionUnrealizedColumns;
    case PerfViewTypeGLSummary: return &kSummaryColumns;
    case PerfViewTypeGLDetails: return &kDetailsColumns;
    case PerfViewTypeOptionGLSummary: return &kOptionSummaryColumns;
    case PerfViewTypeOptionGLDetails: return &kOptionDetailsColumns;
    default: return nullptr;
  }
}

const char* const kTitles[] = {
    "Risk Monitor (Open Positions)",
    "Risk Monitor (Watch List)",
    "Options Return on Investment (ROI)",
    "Unrealized Gain/Loss",
    "Unrealized Gain/Loss, Options View",
    "Realized Gain/Loss Summary",
    "Realized Gain/Loss Details",
    "Realized Gain/Loss Summary, Options View",
    "Realized Gain/Loss Details, Options View",
    "Bar Chart (Realized Gain/Loss)",
    "Bar Chart (Sells - Buys)",
    "Pie Chart (Realized Gain/Loss)",
    "Pie Chart (Sells - Buys)",
    "Pie Chart ($ Invested Gain/Loss/Flat Returns)",
    "Pie Chart (# Trades Gain/Loss/Flat Trades)",
    "Market Timing - Chart",
};

std::string Formatted(std::string text) {
  FormatNegativeParens(text);
  return text;
}

}  // namespace

const char* const HPerfPrinter::kEmptyMessage = "No Transactions Available";
const char* const HPerfPrinter::kContinued = "(cont.)";

HPerfPrinter::HPerfPrinter() {
  m_viewKind = PerfViewTypeGLSummary;
  m_displayMode = 0;
}

std::string HPerfPrinter::Title(int viewType) {
  if (viewType < 0 || viewType > 15) return std::string();
  return kTitles[viewType];
}

std::vector<int> HPerfPrinter::ColumnWidths(int viewType, int mode, bool landscape) {
  const std::vector<PerfColumn>* columns = ColumnsOf(viewType);
  std::vector<int> widths;
  if (!columns) return widths;
  const bool bySymbol = mode == ModeTypeBySymbol;
  for (size_t c = 0; c < columns->size(); ++c) {
    const PerfColumn& column = (*columns)[c];
    int width = landscape ? column.landscape : column.portrait;
    if (!landscape && viewType == PerfViewTypeUnreal && bySymbol) width = kUnrealizedBySymbolPortrait[c];
    if (width <= 0) width = column.landscape;
    widths.push_back(width);
  }
  // Without its "Symbol" column the summary keeps the first ten widths.
  if (viewType == PerfViewTypeGLSummary && bySymbol) widths.pop_back();
  return widths;
}

bool HPerfPrinter::IsFormattedCell(int viewType, int mode, int i, int count) {
  (void)mode;  // the summary's rule counts from the row's end in every mode
  switch (viewType) {
    case PerfViewTypeOpenRisk:
    case PerfViewTypeWatchRisk: return i > 3 && i < count - 2;
    case PerfViewTypeOptionsROI: return i == 3 || i == 5 || i == 6;
    case PerfViewTypeUnreal: return i > 2;
    case PerfViewTypeOptionRisk: return i > 3 && i < 10;
    case PerfViewTypeGLSummary: return i > 3 && i < count - 1;
    case PerfViewTypeGLDetails: return i == 3 || i == 6 || i == 10;
    case PerfViewTypeOptionGLSummary: return i > 4 && i < 9;
    case PerfViewTypeOptionGLDetails: return i == 3 || i == 6 || i == 10 || i == 11;
    default: return false;
  }
}

int HPerfPrinter::BuildColumnHeadings(std::vector<std::string>& line1, std::vector<std::string>& line2,
                                      std::vector<int>& alignments) const {
  const std::vector<PerfColumn>* columns = ColumnsOf(m_viewKind);
  if (!columns) return 0;
  for (size_t c = 0; c < columns->size(); ++c) {
    if (m_viewKind == PerfViewTypeGLSummary && BySymbol() && c == kSummarySymbolColumn) continue;
    line1.emplace_back((*columns)[c].line1);
    line2.emplace_back((*columns)[c].line2);
    alignments.push_back((*columns)[c].alignment);
  }
  return 0;
}

bool HPerfPrinter::BySymbol() const { return m_displayMode == ModeTypeBySymbol; }

int HPerfPrinter::PrintList(platform::PrintDevice* device, int mode, int viewType) {
  if (!device || !IsListView(viewType)) return 1;
  return PrintPage(device, mode, viewType);
}

int HPerfPrinter::PrintChart(platform::PrintDevice* device, int mode, int viewType, HChartControl* chart) {
  if (!device) return 1;
  if (!IsChartView(viewType)) return PrintList(device, mode, viewType);
  m_device = device;
  m_displayMode = mode;
  m_viewKind = viewType;
  SetupPage();
  DrawTitle();
  DrawHeaderBlock();
  DrawFooter();
  return DrawChartArea(chart);
}

int HPerfPrinter::PreparePages(platform::PrintDevice* device) {
  if (!device) return 1;
  m_device = device;
  if (IsChartView(m_viewKind)) return 0;
  Paginate();
  return 0;
}

void HPerfPrinter::Paginate() {
  HViewDataModel* model = Model();
  if (!model) return;
  // A source prepared again (a second prepare pass on one job) is laid out
  // afresh rather than given a second set of page starts.
  model->pageStarts.clear();
  PaginateRows(m_device, 80, 220);
}

void HPerfPrinter::SetupPage() {
  m_columnWidths = ColumnWidths(m_viewKind, m_displayMode, Landscape());
  SetupScale();
}

void HPerfPrinter::DrawTitle() {
  std::string title = Title(m_viewKind);
  if (m_page > 1) title += kContinued;
  const int estimate = static_cast<int>(Utf8Length(title) * m_sx * 12 + 40);
  m_device->SelectFont(platform::kPrintFont18Bold);
  m_device->TextOut((m_pageWidth - estimate) / 2, Below(-5), title);
}

void HPerfPrinter::DrawHeaderBlock() {
  const HViewDataModel* model = Model();
  HReportHeader header;
  if (model) header = model->header;
  const bool chart = IsChartView(m_viewKind);
  // Landscape: "Range:" at 3.50 inches (3.10 on a chart page) and "Printed:"
  // at 8.00. Portrait pages are 8.50 inches wide: "Range:" at 2.70 and
  // "Printed:" at 6.00, which keeps the date inside the page.
  int range = 260;
  int printed = 560;
  if (Landscape()) {
    range = chart ? 300 : 340;
    printed = 760;
  }
  const auto line = [&](const std::string& label1, const std::string& value1, int printedLabelX,
                        const std::string& label3, const std::string& value3, bool withRange,
                        bool withThird) {
    m_device->SelectFont(platform::kPrintFont12);
    const int end1 = DrawLabel(X(40), Below(29), label1);
    const int end2 = withRange ? DrawLabel(X(range + 10), Below(29), "Range:") : -1;
    const int end3 = withThird ? DrawLabel(X(printedLabelX), Below(29), label3) : -1;
    m_device->SelectFont(platform::kPrintFont14Bold);
    // The account whole, on a second line when it would reach "Range:" and
    // the page has no second header line; without "Range:" on its line it
    // runs up to the third label.
    const int x = ValueX(X(140), end1);
    if (withRange)
      DrawHeaderValue(x, Below(30), X(range + 10) - X(10), static_cast<int>(20 * m_sy), value1, value1,
                      chart ? 1 : 2);
    else if (withThird)
      DrawHeaderValue(x, Below(30), X(printedLabelX) - X(10), static_cast<int>(20 * m_sy), value1, value1, 1);
    else
      m_device->TextOut(x, Below(30), value1);
    if (withRange) m_device->TextOut(ValueX(X(range + 100), end2), Below(30), header.period);
    if (withThird) m_device->TextOut(ValueX(X(printed + 130), end3), Below(30), value3);
  };
  if (!chart && DrawListHeader(header, range, printed)) return;
  // A chart page has a second header line: an account too long for the room
  // before "Range:" takes the first line up to "Printed:", and the range
  // goes to the second line, beside the symbol.
  bool rangeBelow = false;
  if (chart && m_device->GetTextWidth("0") >= 0) {
    m_device->SelectFont(platform::kPrintFont14Bold);
    const int measured = m_device->GetTextWidth(header.account);
    rangeBelow = measured >= 0 && measured > X(range) - X(150);
  }
  line("Account:", header.account, printed + 40, "Printed:", DateToText(header.datePrinted), !rangeBelow, true);
  if (!chart) return;
  m_y += static_cast<int>(30 * m_sy);
  line("Symbol:", Total(0, false), printed, "Gain/(Loss):", Total(1, false), rangeBelow,
       m_viewKind != PerfViewTypeMarketTiming);
}

bool HPerfPrinter::DrawListHeader(const HReportHeader& header, int range, int printed) {
  if (m_device->GetTextWidth("0") < 0) return false;
  const std::string date = DateToText(header.datePrinted);
  m_device->SelectFont(platform::kPrintFont12);
  const int accountLabel = m_device->GetTextWidth("Account:");
  const int rangeLabel = m_device->GetTextWidth("Range:");
  const int printedLabel = m_device->GetTextWidth("Printed:");
  m_device->SelectFont(platform::kPrintFont14Bold);
  const int account = m_device->GetTextWidth(header.account);
  const int period = m_device->GetTextWidth(header.period);
  const int printedDate = m_device->GetTextWidth(date);
  if (accountLabel < 0 || rangeLabel < 0 || printedLabel < 0 || account < 0 || period < 0 || printedDate < 0)
    return false;
  // A label and its value on a line: the value at its offset from the label
  // or just after a label that ends later.
  struct Pair {
    const char* label;
    int labelWidth;
    int x;
    int offset;
    int line;
    const std::string* value;
    int valueWidth;
    int ValueX(const HPerfPrinter& printer) const { return printer.ValueX(x + offset, x + labelWidth); }
    int End(const HPerfPrinter& printer) const { return ValueX(printer) + valueWidth; }
  };
  const int accountOffset = ValueX(X(140), X(40) + accountLabel) - X(40);
  Pair pairs[3] = {{"Account:", accountLabel, X(40), accountOffset, 0, &header.account, account},
                   {"Range:", rangeLabel, X(range + 10), X(range + 100) - X(range + 10), 0, &header.period, period},
                   {"Printed:", printedLabel, X(printed + 40), X(printed + 130) - X(printed + 40), 0, &date,
                    printedDate}};
  const int gap = X(20);
  const int pageRight = m_pageWidth - X(40);
  const int accountEnd = pairs[0].End(*this);
  // One line: a long account moves the range, and the range the date, to
  // the right while the page holds them.
  Pair line[3] = {pairs[0], pairs[1], pairs[2]};
  line[1].x = std::max(line[1].x, accountEnd + gap);
  line[2].x = std::max(line[2].x, line[1].End(*this) + gap);
  if (line[2].End(*this) <= pageRight) {
    std::copy(std::begin(line), std::end(line), std::begin(pairs));
  } else if (accountEnd + gap <= pairs[2].x) {
    // Two lines: the account whole up to "Printed:", the range under it.
    pairs[1].x = X(40);
    pairs[1].offset = accountOffset;
    pairs[1].line = 1;
  } else {
    // An account too long for a line of its own wraps before "Range:".
    return false;
  }
  const int lineHeight = static_cast<int>(20 * m_sy);
  m_device->SelectFont(platform::kPrintFont12);
  for (const Pair& p : pairs) m_device->TextOut(p.x, Below(29) + p.line * lineHeight, p.label);
  m_device->SelectFont(platform::kPrintFont14Bold);
  for (const Pair& p : pairs) m_device->TextOut(p.ValueX(*this), Below(30) + p.line * lineHeight, *p.value);
  return true;
}

void HPerfPrinter::DrawFooter() {
  m_x = 0;
  // The foot note starts at the rows' 0.40 inch, inside the printable area
  // at any resolution.
  const int top = m_pageHeight - static_cast<int>(80 * m_sy);
  DrawFooterAt(X(40), top, m_pageWidth - X(200), m_pageHeight - static_cast<int>(60 * m_sy), m_pageWidth - X(180),
               top);
}

int HPerfPrinter::ColumnLeft(size_t column) const {
  int hundredths = 40;
  for (size_t c = 0; c < column && c < m_columnWidths.size(); ++c) hundredths += m_columnWidths[c];
  return X(hundredths);
}

int HPerfPrinter::ColumnRight(size_t column) const {
  int hundredths = 30;
  for (size_t c = 0; c <= column && c < m_columnWidths.size(); ++c) hundredths += m_columnWidths[c];
  return hundredths;
}

void HPerfPrinter::DrawColumnHeadings() {
  std::vector<std::string> line1;
  std::vector<std::string> line2;
  m_alignments.clear();
  BuildColumnHeadings(line1, line2, m_alignments);
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_x = X(40);
  m_y += Y(90);
  const int upperTop = Below(-20);
  const int lowerBottom = static_cast<int>(m_y + 20 * m_sy - 10);
  const int underline = Below(20);
  for (size_t c = 0; c < line2.size() && c < m_columnWidths.size(); ++c) {
    m_x = ColumnLeft(c);
    const int right = X(ColumnRight(c));
    m_device->SetAlignment(m_alignments[c]);
    m_device->DrawText(m_x, upperTop, right, m_y, line1[c]);
    m_device->DrawText(m_x, m_y, right, lowerBottom, line2[c]);
    m_device->DrawLine(m_x, underline, right, underline);
  }
}

void HPerfPrinter::DrawBody() {
  DrawColumnHeadings();
  m_y += static_cast<int>(17 * m_sy + 5);
  m_device->SelectFont(platform::kPrintFont10);
  m_y += Y(17);
  const HViewDataModel* model = Model();
  size_t first = 0;
  size_t end = 0;
  if (model) PageRows(model->pageStarts, model->rows.size(), m_page, first, end);
  if (first == end && m_page == 1) {
    m_device->SelectFont(platform::kPrintFont12Bold);
    m_device->TextOut(X(60), Below(70), kEmptyMessage);
    return;
  }
  const size_t columns = std::min(m_alignments.size(), m_columnWidths.size());
  // A column of percentages is written with one number of decimals, the
  // most any of its cells shows (the lists trim trailing zeros).
  std::vector<int> percentDecimals(columns + 1, -1);
  if (model)
    for (const HRow& row : model->rows)
      for (size_t i = 1; i < row.size() && i <= columns; ++i) {
        const int decimals = PercentDecimals(row[i]);
        if (decimals > percentDecimals[i]) percentDecimals[i] = decimals;
      }
  for (size_t r = first; r < end; ++r) {
    const HRow& row = model->rows[r];
    int count = static_cast<int>(row.size());
    // The unrealized rows end with two cells that are not printed.
    if (m_viewKind == PerfViewTypeUnreal && count > 2) count -= 2;
    for (int i = 1; i < count && static_cast<size_t>(i - 1) < columns; ++i) {
      const size_t c = static_cast<size_t>(i - 1);
      const int alignment = m_alignments[c];
      m_device->SetAlignment(alignment);
      // The percentage's decimals first, then a negative one in parentheses.
      std::string text = row[i];
      const bool percentage = PercentDecimals(text) >= 0;
      if (percentage) text = PercentWithDecimals(text, percentDecimals[i]);
      // The realized printouts write every negative percentage one way, in
      // parentheses, as the summary writes its own.
      if (IsFormattedCell(m_viewKind, m_displayMode, i, count) || (percentage && IsRealizedView(m_viewKind)))
        text = Formatted(text);
      DrawCell(ColumnLeft(c), m_y, X(ColumnRight(c)), Below(17), text, alignment);
    }
    m_y += Y(17);
  }
  DrawTotals();
}

std::string HPerfPrinter::Total(size_t index, bool formatted) const {
  const HViewDataModel* model = Model();
  if (!model || index >= model->texts.size()) return std::string();
  return formatted ? Formatted(model->texts[index]) : model->texts[index];
}

void HPerfPrinter::DrawTotalIn(int left, int right, int top, const std::string& text) {
  m_device->DrawText(X(left), top, X(right), static_cast<int>(top + 17 * m_sy), text);
}

bool HPerfPrinter::IsRealizedView(int viewType) {
  return viewType == PerfViewTypeGLSummary || viewType == PerfViewTypeGLDetails ||
         viewType == PerfViewTypeOptionGLSummary || viewType == PerfViewTypeOptionGLDetails;
}

std::string HPerfPrinter::ColumnTotal(size_t cell) const {
  const HViewDataModel* model = Model();
  if (!model) return std::string();
  // The figures as the rows show them ("1,234.50", "(5.00)", "$3.00"),
  // added; the total has the most decimals any of them shows.
  double sum = 0.0;
  int decimals = 0;
  for (const HRow& row : model->rows) {
    if (cell >= row.size()) continue;
    std::string number;
    bool negative = false;
    for (char c : row[cell]) {
      if (c == '(' || c == '-') negative = true;
      else if ((c >= '0' && c <= '9') || c == '.') number += c;
    }
    if (number.empty()) continue;
    const size_t dot = number.find('.');
    if (dot != std::string::npos) decimals = std::max(decimals, static_cast<int>(number.size() - dot - 1));
    sum += negative ? -StrToDouble(number) : StrToDouble(number);
  }
  return FormatAmount(sum, std::min(decimals, 6), false);
}

int HPerfPrinter::DrawTotals() {
  m_device->SetAlignment(platform::kPrintAlignRight);
  m_device->SelectFont(platform::kPrintFont10Bold);
  if (m_viewKind == PerfViewTypeOptionsROI || m_viewKind == PerfViewTypeGLSummary) return 0;
  const int line1 = Below(17);
  const int line2 = line1 + static_cast<int>(34 * m_sy);
  const int line3 = line2 + static_cast<int>(34 * m_sy);
  const int r0 = ColumnRight(0);
  DrawTotalIn(40, r0, line1, "Subtotal:");
  // A total under column c lines up with the column's cells.
  const auto under = [&](size_t column, size_t total, bool formatted) {
    if (column == 0 || column >= m_columnWidths.size()) return;
    DrawTotalIn(ColumnRight(column - 1), ColumnRight(column), line1, Total(total, formatted));
  };
  switch (m_viewKind) {
    case PerfViewTypeOpenRisk:
    case PerfViewTypeWatchRisk:
      under(8, 0, true);
      DrawTotalIn(r0, r0 + 200, line2, "Total Cash Loss at Risk: ");
      DrawTotalIn(r0 + 220, r0 + 340, line2, Total(1, true));
      DrawTotalIn(r0, r0 + 200, line3, "% of Portfolio at Risk: ");
      DrawTotalIn(r0 + 220, r0 + 340, line3, Total(2, false));
      break;
    case PerfViewTypeUnreal:
      if (BySymbol()) {
        under(2, 0, false);
        under(3, 1, true);
        under(5, 2, true);
        under(6, 3, true);
        under(7, 4, false);
      } else {
        under(4, 0, true);
        under(6, 1, true);
        under(7, 2, true);
        under(8, 3, false);
      }
      break;
    case PerfViewTypeOptionRisk:
      under(5, 1, true);
      under(6, 0, true);
      under(7, 2, true);
      under(8, 3, true);
      DrawTotalIn(r0, r0 + 300, line2, Total(4, false));
      break;
    case PerfViewTypeGLDetails:
      under(2, 1, true);
      under(5, 0, true);
      DrawTotalIn(ColumnRight(7), ColumnRight(8), line1, Formatted(ColumnTotal(9)));
      under(9, 3, true);
      break;
    case PerfViewTypeOptionGLSummary:
      under(4, 1, true);
      under(5, 0, true);
      under(6, 2, true);
      under(7, 3, true);
      DrawTotalIn(r0, r0 + 300, line2, Total(4, false));
      break;
    case PerfViewTypeOptionGLDetails:
      under(2, 1, true);
      under(5, 0, true);
      DrawTotalIn(ColumnRight(7), ColumnRight(8), line1, Formatted(ColumnTotal(9)));
      under(9, 2, true);
      under(10, 3, true);
      DrawTotalIn(r0, r0 + 300, line2, Total(4, false));
      break;
    default:
      break;
  }
  return 0;
}

int HPerfPrinter::DrawChartArea(HChartControl* chart) {
  if (!chart) return 1;
  // The margins around the chart are 1/600 inch: 500 and 300 device units
  // on a 600 dpi printer, in proportion at any other resolution (a preview
  // at 96 dpi keeps room for its chart).
  const int dpiX = m_device->GetLogPixelsX();
  const int dpiY = m_device->GetLogPixelsY();
  const auto margin = [dpiX](int sixHundredths) { return sixHundredths * dpiX / 600; };
  const auto marginY = [dpiY](int sixHundredths) { return sixHundredths * dpiY / 600; };
  m_device->DrawCharts(&chart->GetChartData(), m_pageWidth - margin(500),
                       m_pageHeight - static_cast<int>(50 * m_sy) - marginY(500), m_y + marginY(300));
  return 0;
}
