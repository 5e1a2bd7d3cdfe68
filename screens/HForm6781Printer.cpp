/*
 * Lays out and draws a Form 6781 report on a print device, one page for each Print call.
 * PreparePrint has the view model split its rows into pages; Print then reads that model and draws
 * page m_page. SetupPage sets the column widths, the margin and the starting m_y that the later
 * steps share. Title, header and footer stand at fixed places, while section heading, column
 * headings, rows and subtotal move m_y down in turn, so their order matters.
 */
#include "screens/HForm6781Printer.h"

#include <algorithm>
#include <string>

#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

namespace {

// Positions are in hundredths of an inch.
constexpr int kUsableHeightLandscape = 820;
// Less the reserve, Paginate gets 1000 - 120 = 880 in portrait and 820 - 120 = 700 in landscape.
constexpr int kUsableHeightPortrait = 1000;
constexpr int kPageReserve = 120;
// Used for page breaks alone; the drawn rows start where the steps that move m_y have brought it.
constexpr int kFirstRowCounter = 190;
// PrintRows steps by its own Y(17); change both together, or the page breaks no longer match the
// rows drawn.
constexpr int kRowHeight = 17;

// Upper and lower line of each heading. The column index reads this table and m_columnWidths
// alike, so both need seven entries here and four in the plain table.
const char* const kHeadingsSplit[7][2] = {
    {"Identification", "(a)of Account"},
    {"", "(b)Gain/(Loss)"},
    {"Gain/(Loss)", "(c)Post May 5"},
    {"", "(d)Short Term"},
    {"Short Term", "(e)Post May 5"},
    {"", "(f)Long Term"},
    {"Long Term", "(g)Post May 5"},
};
const char* const kHeadingsPlain[4][2] = {
    {"", "(a)Identification of Account"},
    {"", "(b)Gain/(Loss)"},
    {"", "(c)Short Term"},
    {"", "(d)Long Term"},
};

// Null when the device has no model or one of another kind.
HViewDataModel* ModelOf(platform::PrintDevice* device) {
  return dynamic_cast<HViewDataModel*>(device->GetPrintModel());
}

int ColumnAlignment(size_t column) {
  return column == 0 ? platform::kPrintAlignLeft : platform::kPrintAlignRight;
}

}  // namespace

// Only a null device is an error (1). Without a model there is nothing to paginate, and Print
// still draws the page's frame with "No Transactions grouped".
int HForm6781Printer::PreparePrint(platform::PrintDevice* device) {
  if (!device) return 1;
  m_device = device;
  HViewDataModel* model = ModelOf(device);
  if (!model) return 0;
  model->Paginate(kFirstRowCounter, kRowHeight, (Landscape() ? kUsableHeightLandscape : kUsableHeightPortrait) - kPageReserve);
  return 0;
}

int HForm6781Printer::Print(platform::PrintDevice* device) {
  if (!device) return 1;
  m_device = device;
  const HViewDataModel* model = ModelOf(device);
  SetupPage();
  PrintTitle();
  PrintHeader(model);
  PrintFooter(model);
  PrintSectionHeading(model);
  PrintColumnHeadings();
  PrintRows(model);
  PrintSubtotal(model);
  return 0;
}

// A column's box is its width less the gap, and the next starts a width plus a gap further on. A
// split portrait page thus ends at 20 + 721 + 97 = 838.
void HForm6781Printer::SetupPage() {
  const bool landscape = Landscape();
  if (m_splitYear) {
    m_columnWidths = landscape ? std::vector<int>{140, 140, 140, 140, 140, 140, 140}
                               : std::vector<int>{120, 110, 107, 110, 107, 107, 107};
    m_columnGap = 10;
  } else {
    m_columnWidths = landscape ? std::vector<int>{250, 200, 200, 200} : std::vector<int>{200, 180, 180, 180};
    m_columnGap = 15;
  }
  SetupScale();
  m_y = Y(30);
  m_leftMargin = landscape ? 25 : 20;
}

void HForm6781Printer::PrintTitle() {
  const int shift = Landscape() ? 160 : 0;
  m_device->SelectFont(platform::kPrintFont18Bold);
  m_device->TextOut(X(m_leftMargin + 280 + shift), Y(50), "  Form 6781");
}

void HForm6781Printer::PrintHeader(const HViewDataModel* model) {
  const int L = m_leftMargin;
  const int shift = Landscape() ? 160 : 0;
  const int nameShift = Landscape() ? 200 : 0;
  // Without a model the labels are still printed, with a default header's values.
  HReportHeader header;
  if (model) header = model->header;

  m_device->SelectFont(platform::kPrintFont14Bold);
  m_device->TextOut(X(L + 130 + shift), Y(20), "Tax Year: " + header.period);

  m_device->SelectFont(platform::kPrintFont12);
  m_device->TextOut(X(L), Y(92), "Broker:");
  m_device->TextOut(X(L), Y(122), "Account:");
  m_device->TextOut(X(L + 300 + shift), Y(92), DateToText(header.datePrinted));
  m_device->TextOut(X(L + 500 + nameShift), Y(92), "Name:");
  m_device->TextOut(X(L + 500 + nameShift), Y(122), "ID:");

  m_device->SelectFont(platform::kPrintFont14Bold);
  m_device->TextOut(X(L + 68), Y(90), Shorten(header.broker, 21));
  m_device->TextOut(X(L + 68), Y(120), header.account);
  m_device->TextOut(X(L + 560 + nameShift), Y(90), Shorten(header.name, 20));
  m_device->TextOut(X(L + 560 + nameShift), Y(120), header.taxId);
}

void HForm6781Printer::PrintFooter(const HViewDataModel* model) {
  // A report without pages still reads "of 1".
  const int pages = model && !model->pageStarts.empty() ? static_cast<int>(model->pageStarts.size()) : 1;
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_device->SetAlignment(platform::kPrintAlignLeft);
  // The foot stands below a full page's subtotal line, staggered or not (a
  // full landscape page's rows end 0.71 inch above the paper's edge).
  m_device->DrawText(X(m_leftMargin), m_pageHeight - Y(40), m_pageWidth - X(200), m_pageHeight - Y(20),
                     model ? model->header.footNote : std::string());
  m_device->TextOut(m_pageWidth - X(180), m_pageHeight - Y(40),
                    "Page " + std::to_string(m_page) + " of " + std::to_string(pages));
}

void HForm6781Printer::PrintSectionHeading(const HViewDataModel* model) {
  const bool hasRows = model && !model->rows.empty();
  std::string heading = hasRows ? "Part I Section 1256, Mark to Market" : "No Transactions grouped";
  if (m_page > 1) heading += " (cont.)";
  m_device->SelectFont(platform::kPrintFont10Bold);
  // Without rows the text moves down to 255, below the column headings, where the rows would be.
  // m_y advances equally in both cases, so the headings stay in place.
  m_device->TextOut(X(m_leftMargin), Y(hasRows ? 155 : 255), heading);
  m_y += Y(17);
}

void HForm6781Printer::PrintColumnHeadings() {
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_y += Y(160) + 10;
  m_x = X(m_leftMargin);
  for (size_t c = 0; c < m_columnWidths.size(); ++c) {
    const char* const* lines = m_splitYear ? kHeadingsSplit[c] : kHeadingsPlain[c];
    const int right = m_x + X(m_columnWidths[c] - m_columnGap);
    m_device->SetAlignment(ColumnAlignment(c));
    m_device->DrawText(m_x, m_y - Y(16), right, m_y, lines[0]);
    m_device->DrawText(m_x, m_y, right, m_y + Y(16), lines[1]);
    m_device->DrawLine(m_x, m_y + Y(17), right, m_y + Y(17));
    m_x += X(m_columnWidths[c] + m_columnGap);
  }
}

void HForm6781Printer::PrintRows(const HViewDataModel* model) {
  m_device->SelectFont(platform::kPrintFont10);
  m_y += Y(22);
  if (!model) return;
  const auto& starts = model->pageStarts;
  if (m_page < 1 || static_cast<size_t>(m_page) > starts.size()) return;
  const size_t count = model->rows.size();
  size_t first = static_cast<size_t>(starts[m_page - 1]);
  // A page runs up to the next page's first row, the last page to the end of the rows. With starts
  // 0 and 30 and 45 rows, page 2 prints rows 30 to 44.
  size_t end = static_cast<size_t>(m_page) < starts.size() ? static_cast<size_t>(starts[m_page]) : count;
  if (end > count) end = count;
  for (size_t r = first; r < end; ++r) {
    const HRow& row = model->rows[r];
    m_x = X(m_leftMargin);
    for (size_t c = 0; c < m_columnWidths.size(); ++c) {
      // The row's cell 0 is not printed, so column c shows cell c + 1; a short row gives blanks.
      // Column 0 is the account's text and keeps its form.
      std::string text = c + 1 < row.size() ? row[c + 1] : std::string();
      if (c > 0) FormatNegativeParens(text);
      m_device->SetAlignment(ColumnAlignment(c));
      DrawCell(m_x, m_y, m_x + X(m_columnWidths[c] - m_columnGap), m_y + Y(17), text, ColumnAlignment(c));
      m_x += X(m_columnWidths[c] + m_columnGap);
    }
    m_y += Y(17);
  }
}

// Printed on each page that has rows, from the same model texts, so it is not a sum of that page.
// The first step down leaves one blank line after the last row.
void HForm6781Printer::PrintSubtotal(const HViewDataModel* model) {
  if (!model || model->rows.empty()) return;
  const int L = m_leftMargin;
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_device->SetAlignment(platform::kPrintAlignRight);
  m_y += Y(17);
  m_x = X(L + m_columnWidths[0] + m_columnGap);
  // The label's box ends where the first total's box begins (the split year's
  // narrow first column).
  std::string first = model->texts.empty() ? std::string() : model->texts[0];
  FormatNegativeParens(first);
  // On a split portrait page the first total starts at 20 + 120 + 10 = 150, so the label ends
  // there instead of at 190, or at 110 when the total is long.
  const int firstLeft = Utf8Length(first) >= 12 ? m_x - X(40) : m_x;
  m_device->DrawText(X(L), m_y, std::min(X(L + 170), firstLeft), m_y + Y(17), "Subtotal:");
  // Once a long total has been met, its box and every later one start further
  // left, and every second of them goes one line lower, so that long totals do
  // not overlap.
  bool wide = false;
  for (size_t c = 1; c < m_columnWidths.size(); ++c) {
    std::string text = c - 1 < model->texts.size() ? model->texts[c - 1] : std::string();
    FormatNegativeParens(text);  // like the rows above
    if (Utf8Length(text) >= 12) wide = true;
    // The right edge is the same for both kinds of box, so shifted totals still line up with their
    // column. Moving the left edge by 40 passes the blank of two gaps (20 or 30) and enters the
    // previous box, hence the two lines.
    const int right = m_x + X(m_columnWidths[c] - m_columnGap);
    if (wide) {
      const bool lower = c % 2 == 0;  // the second, fourth and sixth amount column
      const int top = lower ? m_y + Y(17) : m_y;
      DrawCell(m_x - X(40), top, right, top + Y(17), text, platform::kPrintAlignRight);
    } else {
      DrawCell(m_x, m_y, right, m_y + Y(17), text, platform::kPrintAlignRight);
    }
    m_x += X(m_columnWidths[c] + m_columnGap);
  }
}
