/*
 * Draws the pages of a printed transaction table, with columns chosen in one of two ways.
 * SetupPage decides per page: when the print model lists screen columns, headings, cell positions
 * and widths are derived from that list, otherwise a fixed table keyed by view and mode supplies
 * them. DrawRows then follows the same choice by testing whether m_cells is empty, so SetupPage
 * has to run before any row is drawn. Horizontal sizes are held in hundredths of an inch and
 * turned into device units only when drawing, and m_y carries the vertical position from rows to
 * totals.
 */
#include "screens/printouts/HTransListPrinter.h"

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "screens/HViewDataModel.h"
#include "screens/transactions/TransViewRules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeft = 22;
// A column 80 wide at x 22 draws its text from 22 to 95, and the next column starts at 109.
constexpr int kSpace = 7;  // each box is the width less this; x advances by the width plus this

// The order here is the print order: kColumns is indexed by it and the lists in Widths follow it,
// so a new id needs an entry at the same place in both.
enum ColumnId {
  kNo, kSymbol, kTrans, kCa, kAction, kOpenClose, kQuantity, kPosition, kAlert, kPrice, kCurrency, kRate,
  kComm, kFees, kAmount, kAccount, kBrokerId, kQmId, kColumnCount
};

struct TransColumn {
  const char* upper;
  const char* lower;
  int alignment;
};

const TransColumn kColumns[kColumnCount] = {
    {"", "No", platform::kPrintAlignLeft},         {"", "Symbol", platform::kPrintAlignLeft},
    {"", "Trans.", platform::kPrintAlignLeft},     {"", "CA", platform::kPrintAlignLeft},
    {"", "Action", platform::kPrintAlignLeft},     {"Open/", "Close", platform::kPrintAlignLeft},
    {"", "Quantity", platform::kPrintAlignRight},  {"", "Position", platform::kPrintAlignRight},
    {"", "Alert", platform::kPrintAlignLeft},      {"", "Price", platform::kPrintAlignRight},
    {"", "QC", platform::kPrintAlignRight},        {"", "FX", platform::kPrintAlignRight},
    {"", "Comm.", platform::kPrintAlignRight},     {"", "Fees", platform::kPrintAlignRight},
    {"", "Amount", platform::kPrintAlignRight},    {"", "Account", platform::kPrintAlignLeft},
    {"", "Broker ID", platform::kPrintAlignLeft},  {"", "QM ID", platform::kPrintAlignRight},
};

// Columns not named in the switch are printed in every view. A change here needs the matching
// change in Widths, which holds one number per present column and no ids.
bool Present(int column, int view, bool bySymbol) {
  switch (column) {
    case kSymbol: return !bySymbol;
    case kCa: return view == 1;
    case kPosition: return view == 1 || view == 2 || view == 3;
    case kAlert: return view == 3;
    case kCurrency:
    case kRate: return view != 1 && view != 3;
    case kComm:
    case kFees: return view != 3;
    case kAccount: return view != 1 && view != 2;
    case kBrokerId: return view == 3;
    default: return true;
  }
}

// The widths of the present columns, in column order (landscape; portrait
// pages use them too).
std::vector<int> Widths(int view, bool bySymbol) {
  // Each list must have as many entries as Present lets through. View 1 by symbol drops Symbol,
  // Alert, QC, FX, Account and Broker ID from the 18 ids, which leaves the 12 widths listed.
  switch (view) {
    case 1:
      return bySymbol ? std::vector<int>{30, 80, 80, 135, 50, 90, 70, 70, 65, 65, 105, 50}
                      : std::vector<int>{30, 72, 80, 80, 125, 50, 90, 70, 70, 65, 65, 90, 45};
    case 2:
      return bySymbol ? std::vector<int>{30, 80, 135, 50, 75, 70, 70, 36, 36, 65, 65, 105, 45}
                      : std::vector<int>{30, 72, 80, 125, 50, 75, 70, 65, 36, 36, 65, 65, 90, 45};
    case 3:
      return bySymbol ? std::vector<int>{30, 135, 80, 54, 70, 70, 70, 70, 90, 80, 100, 45}
                      : std::vector<int>{30, 135, 70, 80, 54, 70, 70, 70, 70, 90, 80, 100, 45};
    default:
      return bySymbol ? std::vector<int>{30, 80, 140, 50, 80, 65, 36, 36, 65, 65, 110, 85, 45}
                      : std::vector<int>{30, 80, 80, 140, 50, 75, 65, 36, 36, 65, 65, 110, 85, 45};
  }
}

// The printed headings of the screen's columns, by transview::Column.
const TransColumn kScreenColumns[transview::kColumnCount] = {
    {"", "No", platform::kPrintAlignLeft},        {"", "Symbol", platform::kPrintAlignLeft},
    {"", "Trans.", platform::kPrintAlignLeft},    {"", "CA", platform::kPrintAlignLeft},
    {"", "Action", platform::kPrintAlignLeft},    {"Open/", "Close", platform::kPrintAlignLeft},
    {"", "Quantity", platform::kPrintAlignRight}, {"", "Position", platform::kPrintAlignRight},
    {"", "Alert", platform::kPrintAlignLeft},     {"", "Price", platform::kPrintAlignRight},
    {"", "QC", platform::kPrintAlignLeft},        {"", "FX", platform::kPrintAlignRight},
    {"", "Comm.", platform::kPrintAlignRight},    {"", "Fees", platform::kPrintAlignRight},
    {"", "B Adj.", platform::kPrintAlignRight},   {"", "Amount", platform::kPrintAlignRight},
    {"", "Account", platform::kPrintAlignLeft},   {"", "Broker ID", platform::kPrintAlignLeft},
    {"", "Type", platform::kPrintAlignLeft},      {"", "QM ID", platform::kPrintAlignRight},
};

// Widths for a device that cannot measure text (hundredths of an inch).
const int kScreenFallbackWidths[transview::kColumnCount] = {30, 80, 80, 80, 140, 50, 75, 70, 70, 65,
                                                            36, 36, 65, 65, 65, 110, 85, 100, 50, 45};

// Columns whose text may be cut when the page is too narrow for every
// column at its measured width; numbers, dates and codes never are.
bool Narrowable(int listColumn) {
  switch (listColumn) {
    case transview::kColSymbol:
    case transview::kColAction:
    case transview::kColAlert:
    case transview::kColAccount:
    case transview::kColBrokerId:
      return true;
    default:
      return false;
  }
}

constexpr int kSlack = 3;       // beyond the widest text, so that rounding never cuts it
constexpr int kMaxSpread = 30;  // spare page width given to each column at most

}  // namespace

const char* const HTransListPrinter::kEmptyMessage = "No Transactions Available";
const char* const HTransListPrinter::kTotalsLabel = "Total";

HTablePrinter::Column HTransListPrinter::ScreenColumn(int listColumn) {
  // An unknown number gives a default column instead of being skipped, so m_columns stays parallel
  // to the model's column list and to the widths.
  if (listColumn < 0 || listColumn >= transview::kColumnCount) return {};
  const TransColumn& c = kScreenColumns[listColumn];
  return {c.upper, c.lower, c.alignment};
}

std::string HTransListPrinter::Title(int viewKind) {
  static const EnumTransViewType views;
  std::string text = views.GetFriendlyString(viewKind);
  const size_t amp = text.find("&&");
  if (amp != std::string::npos) text.erase(amp, 1);
  return "Transactions : " + text;
}

void HTransListPrinter::GetColumns(int viewKind, int displayMode, std::vector<Column>& columns,
                                   std::vector<int>& widths) {
  // Columns and widths are built separately from the same view and mode, and are matched only by
  // position.
  const bool bySymbol = displayMode == ModeTypeBySymbol;
  columns.clear();
  for (int c = 0; c < kColumnCount; ++c)
    if (Present(c, viewKind, bySymbol)) columns.push_back({kColumns[c].upper, kColumns[c].lower, kColumns[c].alignment});
  widths = Widths(viewKind, bySymbol);
}

void HTransListPrinter::SetupPage() {
  // Emptied first because DrawRows takes a filled m_cells as the sign that the page follows the
  // screen's columns.
  m_cells.clear();
  HViewDataModel* model = Model();
  if (model && !model->listColumns.empty()) {
    // The scale must be set before the columns: MeasureWidths divides by m_sx to turn device units
    // into hundredths of an inch.
    SetupScale();
    SetupScreenColumns(*model);
    return;
  }
  GetColumns(m_viewKind, m_displayMode, m_columns, m_columnWidths);
  SetupScale();
}

// Fills m_columns, m_cells and m_columnWidths in the order the screen shows the columns, one entry
// each per listed column.
void HTransListPrinter::SetupScreenColumns(HViewDataModel& model) {
  m_columns.clear();
  // Row cells are looked up by ascending column number after a leading cell 0, whatever order the
  // columns are shown in. For shown columns 4, 1, 6 the sorted list is 1, 4, 6, so they read cells
  // 2, 1 and 3.
  std::vector<int> sorted = model.listColumns;
  std::sort(sorted.begin(), sorted.end());
  for (int column : model.listColumns) {
    m_columns.push_back(ScreenColumn(column));
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), column);
    m_cells.push_back(1 + static_cast<size_t>(at - sorted.begin()));
  }
  // The widths are kept in the model, so later pages reuse them and line up with the first. Only a
  // differing count triggers a new measurement; replacing columns by the same number of others
  // needs listWidths cleared.
  if (model.listWidths.size() != model.listColumns.size()) model.listWidths = MeasureWidths(model);
  m_columnWidths = model.listWidths;
}

// Works in three steps: the wider of heading and cells per column, then padding, then fitting to
// the page by narrowing or spreading. It needs m_columns and m_cells filled already, and leaves
// the regular font selected on the device.
std::vector<int> HTransListPrinter::MeasureWidths(const HViewDataModel& model) const {
  const size_t count = model.listColumns.size();
  std::vector<int> widths(count, 0);
  std::vector<int> least(count, 0);  // the heading's width
  // Rounds up so a converted width is never smaller than the text: 100 units at 6 per hundredth
  // give 17, not 16. Called only while measured holds, which rules out a zero scale.
  auto hundredths = [this](int deviceUnits) { return static_cast<int>(std::ceil(deviceUnits / m_sx)); };
  bool measured = m_sx > 0.0;
  m_device->SelectFont(platform::kPrintFont10Bold);
  for (size_t c = 0; c < count && measured; ++c) {
    const int upper = m_device->GetTextWidth(m_columns[c].upper);
    const int lower = m_device->GetTextWidth(m_columns[c].lower);
    if (upper < 0 || lower < 0) measured = false;
    least[c] = widths[c] = hundredths(std::max(upper, lower));
  }
  // Cells are measured in the regular font, headings above in bold, since a width depends on the
  // selected font.
  m_device->SelectFont(platform::kPrintFont10);
  for (size_t c = 0; c < count && measured; ++c) {
    // Only the longest texts can be the widest: those within a few
    // characters of the longest are measured.
    const size_t cell = m_cells[c];
    size_t longest = 0;
    for (const HRow& row : model.rows)
      if (cell < row.size()) longest = std::max(longest, row[cell].size());
    // With a longest text of 12 characters, those of 9 or more are measured; with 3 or fewer,
    // every non-empty one is.
    const size_t from = longest > 3 ? longest - 3 : 0;
    int widest = 0;
    for (const HRow& row : model.rows) {
      if (cell >= row.size() || row[cell].size() < from || row[cell].empty()) continue;
      const int w = m_device->GetTextWidth(row[cell]);
      // A negative width means the device cannot measure. One such answer abandons the measurement
      // for all columns, so measured and fallback widths are never mixed.
      if (w < 0) {
        measured = false;
        break;
      }
      widest = std::max(widest, w);
    }
    widths[c] = std::max(widths[c], hundredths(widest));
  }
  // Fallback widths are returned as they stand, without padding, narrowing or spreading. A number
  // outside the table gets 60.
  if (!measured) {
    for (size_t c = 0; c < count; ++c) {
      const int column = model.listColumns[c];
      widths[c] = column >= 0 && column < transview::kColumnCount ? kScreenFallbackWidths[column] : 60;
    }
    return widths;
  }
  for (size_t c = 0; c < count; ++c) {
    // The box drawn is kSpace narrower than the column, so that much is added back along with the
    // slack. The heading's minimum gets the same padding to stay comparable.
    widths[c] += kSpace + kSlack;
    least[c] += kSpace + kSlack;
  }
  // The page across, less the left edge on both sides.
  const int room = static_cast<int>(m_pageWidth / m_sx) - 2 * kLeft;
  int total = 0;
  for (int w : widths) total += w + kSpace;
  if (total > room) {
    // Text columns give up room in proportion to what they hold beyond
    // their heading, down to the heading.
    int give = 0;
    for (size_t c = 0; c < count; ++c)
      if (Narrowable(model.listColumns[c])) give += widths[c] - least[c];
    const int excess = total - room;
    if (give > 0) {
      // If columns overrun by 30 and the text columns hold 60 beyond their headings, the share is
      // 0.5: one of 100 with a heading of 40 shrinks to 70. Cuts round up so that together they
      // cover the excess. The cap of 1 stops at the heading width, so a table that needs more
      // still overruns.
      const double share = std::min(1.0, static_cast<double>(excess) / give);
      for (size_t c = 0; c < count; ++c)
        if (Narrowable(model.listColumns[c]))
          widths[c] -= static_cast<int>(std::ceil((widths[c] - least[c]) * share));
    }
  } else if (count > 0) {
    // Spare room spreads over the columns, so that they stand apart as on
    // the screen.
    const int each = std::min(kMaxSpread, (room - total) / static_cast<int>(count));
    for (int& w : widths) w += each;
  }
  return widths;
}

void HTransListPrinter::DrawTitle() {
  DrawCentredTitle(Title(m_viewKind), 22, m_y - Y(5));
}

void HTransListPrinter::DrawHeader() {
  DrawHeaderLine(kLeft, 122, 112, 112);
}

void HTransListPrinter::DrawFooter() {
  // The foot note's left edge is the rows' 22 hundredths of an inch, inside
  // the printable area at any resolution.
  DrawFootNote(kLeft, 182);
}

void HTransListPrinter::DrawRows() {
  DrawListHeadings(kLeft, kSpace, kSpace);
  size_t first = 0;
  size_t end = 0;
  // A null result ends the page here, before any row or total is drawn.
  const HViewDataModel* model = PageRowsOrEmpty(kLeft, kEmptyMessage, first, end);
  if (!model) return;
  if (!m_cells.empty()) {
    DrawScreenRows(*model, first, end);
    return;
  }
  for (size_t r = first; r < end; ++r) {
    DrawRowCells(kLeft, model->rows[r], m_columns, kSpace, kSpace);
    m_y += Y(17);
  }
}

// Cells are picked through m_cells, not by position. A row too short for a cell leaves it blank
// but x still advances, so later columns stay in place. Totals follow once m_page reaches the
// number of page starts: page 3 of three.
void HTransListPrinter::DrawScreenRows(const HViewDataModel& model, size_t first, size_t end) {
  const size_t count = std::min(m_cells.size(), m_columnWidths.size());
  for (size_t r = first; r < end; ++r) {
    const HRow& row = model.rows[r];
    m_x = X(kLeft);
    for (size_t c = 0; c < count; ++c) {
      const size_t cell = m_cells[c];
      m_device->SetAlignment(m_columns[c].alignment);
      if (cell < row.size())
        DrawCell(m_x, m_y, m_x + X(m_columnWidths[c] - kSpace), m_y + Y(17), row[cell], m_columns[c].alignment);
      m_x += X(m_columnWidths[c] + kSpace);
    }
    m_y += Y(17);
  }
  // The totals close the last page.
  if (m_page >= static_cast<int>(model.pageStarts.size())) DrawTotals(model);
}

void HTransListPrinter::DrawTotals(const HViewDataModel& model) {
  // Without totals nothing is drawn, not even the rule above them.
  if (model.listTotals.empty()) return;
  const size_t count = std::min(model.listColumns.size(), m_columnWidths.size());
  // Adds up the same steps the rows advance by, so the rule ends at the right edge of the last
  // column's box.
  int across = 0;
  for (size_t c = 0; c < count; ++c) across += m_columnWidths[c] + kSpace;
  m_y += Y(3);
  m_device->DrawLine(X(kLeft), m_y, X(kLeft + across - kSpace), m_y);
  m_y += Y(3);
  m_device->SelectFont(platform::kPrintFont10Bold);
  // Yields the first total given for a column, or end. A total whose column is not printed is
  // never asked for and so does not appear.
  auto totalOf = [&model](int column) {
    return std::find_if(model.listTotals.begin(), model.listTotals.end(),
                        [column](const std::pair<int, std::string>& t) { return t.first == column; });
  };
  // The label runs from the left edge to the first column with a total.
  int labelRight = -1;
  int x = kLeft;
  for (size_t c = 0; c < count && labelRight < 0; ++c) {
    // With columns 50 and 100 wide before the first total, x is 186 and the label ends at 179.
    if (totalOf(model.listColumns[c]) != model.listTotals.end()) labelRight = x - kSpace;
    x += m_columnWidths[c] + kSpace;
  }
  // No printed column has a total, so the label may use the whole width of the table.
  if (labelRight < 0) labelRight = kLeft + across;
  m_device->SetAlignment(platform::kPrintAlignLeft);
  // The label keeps at least 40 hundredths of an inch, which matters when the very first column
  // has a total and labelRight would fall left of the start.
  m_device->DrawText(X(kLeft), m_y, X(std::max(labelRight, kLeft + 40)), m_y + Y(17), kTotalsLabel);
  x = kLeft;
  for (size_t c = 0; c < count; ++c) {
    const auto total = totalOf(model.listColumns[c]);
    if (total != model.listTotals.end()) {
      // Totals are right-aligned whatever the column's own alignment.
      m_device->SetAlignment(platform::kPrintAlignRight);
      DrawCell(X(x), m_y, X(x + m_columnWidths[c] - kSpace), m_y + Y(17), total->second, platform::kPrintAlignRight);
    }
    x += m_columnWidths[c] + kSpace;
  }
  m_y += Y(17);
  // Puts back the regular font that the bold totals replaced.
  m_device->SelectFont(platform::kPrintFont10);
}
