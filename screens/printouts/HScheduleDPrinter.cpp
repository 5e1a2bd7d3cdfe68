/*
 * Paginates and draws the Schedule D-1 and Form 4797 pages from two row tables numbered as one
 * sequence, short-term rows first. PreparePrint walks that sequence with a counted position in
 * 1/100 inch and appends the first row of each page to the model's pageStarts. PrintPage then
 * draws a single page and finds its rows again through those starts, so it needs a finished
 * prepare pass on the same model. The two passes count heights separately: a changed row, heading
 * or subtotal height in the drawing has to be matched in PreparePrint.
 */
#include "screens/printouts/HScheduleDPrinter.h"

#include <algorithm>

#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

namespace {

// At 17 per row and without a part break, portrait ends a page once the position passes 1000 - 160
// = 840: 200 + 38 * 17 = 846, so 38 rows fill it. Landscape stops at 820 - 160 = 660, passed by
// the 28th row (676).
constexpr int kFirstRow = 200;
constexpr int kReserve = 160;
constexpr int kPartBreak = 100;

// Widths in 1/100 inch with the gap included, in the order of GetColumns: three text columns, then
// the amounts. DrawSubtotal counts on the amounts starting at index 3.
const int kSixPortrait[6] = {170, 95, 95, 140, 140, 140};
const int kSixLandscape[6] = {220, 95, 95, 205, 205, 205};
const int kSevenPortrait[7] = {155, 93, 82, 110, 106, 128, 110};
const int kSevenLandscape[7] = {200, 95, 95, 160, 160, 175, 165};

// The subtotal line's totals are staggered when one of them, as printed, has
// 12 or more characters.
bool Staggered(const std::vector<std::string>& totals, bool postMay5) {
  const size_t count = std::min<size_t>(postMay5 ? 4 : 3, totals.size());
  for (size_t i = 0; i < count; ++i) {
    // Counted on a formatted copy, because parentheses add a character: -123,456.78 has 11,
    // (123,456.78) has 12. The limit must stay the one DrawSubtotal uses, or the room reserved
    // differs from the room drawn.
    std::string text = totals[i];
    FormatNegativeParens(text);
    if (Utf8Length(text) >= 12) return true;
  }
  return false;
}

}  // namespace

const char* const HScheduleDPrinter::kPartI =
    "Part I: Short-Term Capital Gains and Losses-Assets Held One Year or Less";
const char* const HScheduleDPrinter::kPartII =
    "Part II: Long-Term Capital Gains and Losses-Assets Held More Than One Year";
const char* const HScheduleDPrinter::kForm4797Part = "Part II Ordinary Gains/(Losses)";
const char* const HScheduleDPrinter::kEmpty = "No Transactions grouped";

int HScheduleDPrinter::PreparePrint(platform::PrintDevice* device, int displayMode, int viewKind) {
  if (!device) return 1;
  m_device = device;
  m_displayMode = displayMode;
  m_viewKind = viewKind;
  m_isForm4797 = viewKind == 3 ? 1 : 0;
  auto* model = dynamic_cast<HScheduleDViewModel*>(device->GetPrintModel());
  if (!model) return 0;
  const size_t shortCount = model->shortTermRows.size();
  const size_t total = shortCount + (m_isForm4797 ? 0 : model->longTermRows.size());
  // No rows means no recorded page start, and the pass still counts as a success.
  if (total == 0) return 0;
  const int limit = PageLimit(device) - kReserve;
  // The subtotal under the last row of a table must end above the footer:
  // a row ends 39 below its counted position, the subtotal 34 further, or
  // 51 when its totals are staggered.
  const int footerTop = device->GetLogPixelsY() > 0
                            ? static_cast<int>(device->GetPhysicalHeight() * 100LL / device->GetLogPixelsY()) - 100
                            : limit;
  // m_postMay5 is not read in this pass; more than three totals in either table stands for the
  // seven-column layout.
  const bool postMay5Totals = model->shortTermTotals.size() > 3 || model->longTermTotals.size() > 3;
  const int shortRoom = 39 + (Staggered(model->shortTermTotals, postMay5Totals) ? 51 : 34);
  const int longRoom = 39 + (Staggered(model->longTermTotals, postMay5Totals) ? 51 : 34);
  // Starts are appended, so the model's list has to be empty before this pass.
  model->pageStarts.push_back(0);
  int position = kFirstRow;
  size_t pageFirst = 0;
  for (size_t row = 0; row < total; ++row) {
    const bool lastShort = row + 1 == shortCount;
    const bool lastLong = !m_isForm4797 && row + 1 == total && row >= shortCount;
    const int room = lastShort ? shortRoom : lastLong ? longRoom : 0;
    // On a landscape page 850 high footerTop is 750. A last row counted from 659 with a staggered
    // subtotal needs 659 + 17 + 90 = 766 and moves on; with a plain one it needs 749 and stays. A
    // row that already opens its page is never moved, which would leave a page without rows.
    if (room > 0 && row > pageFirst && position + 17 + room > footerTop) {
      // The row and its subtotal go to the next page together.
      model->pageStarts.push_back(static_cast<int>(row));
      pageFirst = row;
      position = kFirstRow;
    }
    position += 17;
    // Stands for the short-term subtotal, the Part II heading and the repeated column headings
    // that DrawRows puts between the two tables.
    if (!m_isForm4797 && lastShort) position += kPartBreak;
    // Asking for a following row keeps a list that ends just past the limit from opening a page
    // with nothing on it.
    if (position > limit && row + 1 < total) {
      model->pageStarts.push_back(static_cast<int>(row + 1));
      pageFirst = row + 1;
      position = kFirstRow;
    }
  }
  return 0;
}

int HScheduleDPrinter::PrintPage(platform::PrintDevice* device, int displayMode, int viewKind) {
  if (!device) return 1;
  m_device = device;
  m_displayMode = displayMode;
  m_viewKind = viewKind;
  m_isForm4797 = viewKind == 3 ? 1 : 0;
  // The model may be null from here on: the header values stay empty, the part heading becomes the
  // empty message and DrawRows returns at once.
  m_model = dynamic_cast<HScheduleDViewModel*>(device->GetPrintModel());
  SetupPage();
  DrawTitle();
  DrawHeader();
  DrawFooter();
  DrawPartHeading();
  DrawBody();
  return 0;
}

void HScheduleDPrinter::SetupPage() {
  const bool landscape = Landscape();
  const int* widths = m_postMay5 ? (landscape ? kSevenLandscape : kSevenPortrait)
                                 : (landscape ? kSixLandscape : kSixPortrait);
  // m_postMay5 must be set by now: widths, gap and headings all follow it, and their counts have
  // to agree.
  m_columnWidths.assign(widths, widths + (m_postMay5 ? 7 : 6));
  m_columnGap = m_postMay5 ? 10 : 13;
  m_leftMargin = landscape ? 25 : 20;
  SetupScale();
  GetColumns(m_columns);
}

void HScheduleDPrinter::GetColumns(std::vector<Column>& columns) const {
  const int left = platform::kPrintAlignLeft;
  const int right = platform::kPrintAlignRight;
  if (m_postMay5) {
    columns = {{"", "(a)Description", left},        {"Date", "(b)Acquired", left},
               {"Date", "(c)Sold", left},           {"", "(d)Sales Price", right},
               {"", "(e)Cost   ", right},           {"Gain/(Loss)", "(f)for entire year", right},
               {"Post May 5", "(g)gain/(loss)", right}};
  } else {
    columns = {{"", "(a)Description", left}, {"", "(b)Date Acq.", left},    {"", "(c)Date Sold", left},
               {"", "(d)Sales Price", right}, {"", "(e)Cost  ", right}, {"", "(f)Gain/Loss", right}};
  }
}

void HScheduleDPrinter::DrawTitle() {
  const int E = Landscape() ? 160 : 0;
  m_device->SelectFont(platform::kPrintFont18Bold);
  m_device->TextOut(X(m_leftMargin + E + 280), Y(60), m_isForm4797 ? "  Form 4797" : "Schedule D-1");
}

void HScheduleDPrinter::DrawHeader() {
  HReportHeader header;
  if (m_model) header = m_model->header;
  const int L = m_leftMargin;
  const int E = Landscape() ? 160 : 0;
  const int N = Landscape() ? 200 : 0;
  m_device->SelectFont(platform::kPrintFont14Bold);
  m_device->TextOut(X(L + E + 130), Y(30), "Tax Year: " + header.period);
  m_device->SelectFont(platform::kPrintFont12);
  // The labels are measured in the 12-point font just selected. Taking the larger end of each pair
  // lets both of its values start at the same x.
  const int brokerEnd = DrawLabel(X(L), Y(102), "Broker:");
  const int accountEnd = DrawLabel(X(L), Y(132), "Account:");
  const int nameEnd = DrawLabel(X(L + N + 500), Y(102), "Name:");
  const int idEnd = DrawLabel(X(L + N + 500), Y(132), "ID:");
  m_device->TextOut(X(L + E + 300), Y(102), DateToText(header.datePrinted));
  // Broker and account share one column, as do name and id.
  const int valueX = ValueX(X(L + 68), std::max(brokerEnd, accountEnd));
  const int personX = ValueX(X(L + N + 560), std::max(nameEnd, idEnd));
  m_device->SelectFont(platform::kPrintFont14Bold);
  m_device->TextOut(valueX, Y(100), Shorten(header.broker, 21));
  m_device->TextOut(valueX, Y(130), header.account);
  m_device->TextOut(personX, Y(100), Shorten(header.name, 20));
  m_device->TextOut(personX, Y(130), header.taxId);
}

void HScheduleDPrinter::DrawFooter() {
  DrawFooterAt(X(m_leftMargin), m_pageHeight - Y(100), m_pageWidth - X(200), m_pageHeight - Y(80),
               m_pageWidth - X(180), m_pageHeight - Y(100));
}

size_t HScheduleDPrinter::RowCount() const {
  if (!m_model) return 0;
  return m_model->shortTermRows.size() + (m_isForm4797 ? 0 : m_model->longTermRows.size());
}

size_t HScheduleDPrinter::FirstRow() const {
  const size_t total = RowCount();
  // Pages count from 1. A page outside the recorded ones yields the row total, which leaves
  // DrawRows an empty range.
  if (!m_model || m_page < 1 || static_cast<size_t>(m_page) > m_model->pageStarts.size()) return total;
  const int start = m_model->pageStarts[m_page - 1];
  return start < 0 ? 0 : std::min(static_cast<size_t>(start), total);
}

void HScheduleDPrinter::DrawPartHeading() {
  const size_t shortCount = m_model ? m_model->shortTermRows.size() : 0;
  const size_t longCount = m_model && !m_isForm4797 ? m_model->longTermRows.size() : 0;
  std::string heading;
  if (m_isForm4797)
    heading = shortCount > 0 ? kForm4797Part : kEmpty;
  else if (shortCount > 0 && FirstRow() < shortCount)
    heading = kPartI;
  else if (longCount > 0)
    heading = kPartII;
  else
    heading = kEmpty;
  // Compared before " (cont.)" is appended, since the longer text would no longer match. The empty
  // message goes to 265, below the column headings; a part heading goes to 165, above them.
  const bool empty = heading == kEmpty;
  if (m_page > 1) heading += " (cont.)";
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_device->TextOut(X(m_leftMargin), Y(empty ? 265 : 165), heading);
  m_y = Y(40) + Y(17);
}

void HScheduleDPrinter::DrawBody() {
  DrawColumnHeadings();
  m_y += Y(22);
  m_device->SelectFont(platform::kPrintFont10);
  DrawRows();
}

void HScheduleDPrinter::DrawColumnHeadings() {
  m_device->SelectFont(platform::kPrintFont10Bold);
  // From the 57 left by DrawPartHeading this reaches 217, and DrawBody's 22 more put the first row
  // at 239 (plus 10 device units). That is the 39 past kFirstRow that PreparePrint reckons with.
  m_y += Y(160) + 10;
  DrawTwoLineHeadings(m_leftMargin, m_columns, m_columnGap, 0);
}

void HScheduleDPrinter::DrawRows() {
  if (!m_model) return;
  HTable& shortRows = m_model->shortTermRows;
  HTable& longRows = m_model->longTermRows;
  const size_t shortCount = shortRows.size();
  const size_t total = RowCount();
  const size_t first = FirstRow();
  size_t end = total;
  // A page ends where the next one starts, and the last page runs to the total. The clamp turns a
  // start that lies before this page's own into an empty range.
  if (static_cast<size_t>(m_page) < m_model->pageStarts.size())
    end = std::clamp(static_cast<size_t>(std::max(m_model->pageStarts[m_page], 0)), first, total);
  const size_t count = std::min(m_columns.size(), m_columnWidths.size());
  for (size_t r = first; r < end; ++r) {
    HRow& row = r < shortCount ? shortRows[r] : longRows[r - shortCount];
    m_x = X(m_leftMargin);
    // Cell 0 is not printed, so column c shows cell c + 1; a short row leaves its last columns
    // blank.
    for (size_t c = 0; c < count && c + 1 < row.size(); ++c) {
      std::string& text = row[c + 1];
      if (c >= 3) FormatNegativeParens(text);
      m_device->SetAlignment(m_columns[c].alignment);
      DrawCell(m_x, m_y, m_x + X(m_columnWidths[c] - m_columnGap), m_y + Y(17), text, m_columns[c].alignment);
      m_x += X(m_columnWidths[c]);
    }
    m_y += Y(17);
    // Only the last short-term row goes on to the subtotal. If it also ends the page, Part II
    // opens on the next one, where DrawPartHeading writes its heading.
    if (r + 1 != shortCount) continue;
    if (m_isForm4797) {
      DrawSubtotal(shortRows, m_model->shortTermTotals, "Subtotal:");
      continue;
    }
    DrawSubtotal(shortRows, m_model->shortTermTotals, "Short-Term Subtotal:");
    if (r + 1 < end) {
      // Part II starts on this page: its heading, the column headings again,
      // then its rows.
      m_device->TextOut(X(m_leftMargin), m_y, kPartII);
      m_y += Y(32);
      DrawTwoLineHeadings(m_leftMargin, m_columns, m_columnGap, 0);
      m_y += Y(22);
      m_device->SelectFont(platform::kPrintFont10);
    }
  }
  // The long-term subtotal belongs to the page that holds the final row, and only when long-term
  // rows exist; end > first keeps it off a page beyond the recorded ones.
  if (!m_isForm4797 && end == total && end > first && end > shortCount)
    DrawSubtotal(longRows, m_model->longTermTotals, "Long-Term Subtotal:");
}

void HScheduleDPrinter::DrawSubtotal(const HTable& rows, const std::vector<std::string>& totals, const char* label) {
  if (rows.empty()) return;
  const size_t count = std::min<size_t>(m_postMay5 ? 4 : 3, m_columnWidths.size() - 3);
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_y += Y(17);
  m_device->SetAlignment(platform::kPrintAlignRight);
  m_device->DrawText(X(m_leftMargin), m_y, X(m_leftMargin + 170), m_y + Y(17), label);
  // The three widths are scaled one by one, as DrawRows does, so that the totals stand exactly
  // under their columns. At 96 pixels per inch 155, 93 and 82 give 148 + 89 + 78 = 315, while
  // their sum scaled at once gives 316.
  m_x = X(m_leftMargin) + X(m_columnWidths[0]) + X(m_columnWidths[1]) + X(m_columnWidths[2]);
  bool staggered = false;
  for (size_t i = 0; i < count; ++i) {
    const int width = m_columnWidths[3 + i];
    std::string text = i < totals.size() ? totals[i] : std::string();
    FormatNegativeParens(text);
    // Once set, the flag holds for the totals that follow: their boxes start 40 further left, and
    // those at odd positions drop one line so that neighbours do not collide. If the second total
    // is the first long one, it drops while the third stays on the upper line.
    if (Utf8Length(text) >= 12) staggered = true;
    const int left = staggered ? m_x - X(40) : m_x;
    const int top = staggered && i % 2 == 1 ? m_y + Y(17) : m_y;
    DrawCell(left, top, m_x + X(width - m_columnGap), top + Y(17), text, platform::kPrintAlignRight);
    m_x += X(width);
  }
  m_y += staggered ? Y(51) : Y(34);
}
