/*
 * Provides the paging, measuring and drawing steps that the table printouts share. A prepare pass
 * stores the page starts in the print model; PrintPage then draws the device's current page by
 * running the subclass hooks in a fixed order. SetupScale resets m_y, the running vertical
 * position, and headings and rows move it down from there. A negative text width means the device
 * cannot measure, and the helpers then draw the text as given or use a substitute or an estimate.
 */
#include "screens/printouts/HPrinterBase.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

int HPrinterBase::PageLimit(const platform::PrintDevice* device) {
  // A missing device gets the portrait limit.
  return device && device->GetOrientation() == platform::kPrintLandscape ? 820 : 1000;
}

std::string HPrinterBase::Shorten(const std::string& text, size_t maxChars) {
  // Lengths count characters, not bytes. A limit of 20 keeps 17 characters and the three dots; a
  // limit below 3 has no room for the dots and leaves the text whole.
  if (maxChars < 3 || Utf8Length(text) <= maxChars) return text;
  return Utf8Left(text, maxChars - 3) + "...";
}

std::string HPrinterBase::PageText(int page, const HViewDataModel* model) {
  // An empty or missing model still counts as one page, so the text reads "Page 1 of 1".
  const int pages = model && !model->pageStarts.empty() ? static_cast<int>(model->pageStarts.size()) : 1;
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

void HPrinterBase::PageRows(const std::vector<int>& starts, size_t rowCount, int page, size_t& first, size_t& end) {
  // An empty range at the end of the rows is the answer for a page that does not exist.
  first = end = rowCount;
  if (page < 1 || static_cast<size_t>(page) > starts.size()) return;
  // With starts {0, 40, 80} and 100 rows, page 2 is [40, 80) and page 3 is [80, 100).
  first = std::min(static_cast<size_t>(std::max(starts[page - 1], 0)), rowCount);
  end = static_cast<size_t>(page) < starts.size() ? static_cast<size_t>(std::max(starts[page], 0)) : rowCount;
  // Starts that are out of order or too large still give first <= end <= rowCount, so callers can
  // index the rows without further checks.
  end = std::clamp(end, first, rowCount);
}

void HPrinterBase::SetupScale() {
  // Device pixels per hundredth of an inch: 300 per inch gives 3.0.
  m_sx = m_device->GetLogPixelsX() / 100.0;
  m_sy = m_device->GetLogPixelsY() / 100.0;
  m_pageWidth = m_device->GetPhysicalWidth();
  m_pageHeight = m_device->GetPhysicalHeight();
  m_page = m_device->GetCurrentPage();
  m_y = Y(40);
}

void HPrinterBase::PaginateRows(platform::PrintDevice* device, int firstRow, int bottomReserve) {
  // The device must not be null here; PrepareRows checks it first. A print model of another type
  // is left unpaged.
  auto* model = dynamic_cast<HViewDataModel*>(device->GetPrintModel());
  if (!model) return;
  // 17 is the row height that DrawRowCells draws with; the two must agree or the rows would not
  // fill the page as counted. In landscape a reserve of 120 leaves a limit of 700.
  model->Paginate(firstRow, 17, PageLimit(device) - bottomReserve);
}

HViewDataModel* HPrinterBase::Model() const {
  return m_device ? dynamic_cast<HViewDataModel*>(m_device->GetPrintModel()) : nullptr;
}

void HPrinterBase::DrawFooterAt(int left, int top, int right, int bottom, int pageX, int pageY) {
  const HViewDataModel* model = Model();
  const std::string note = model ? model->header.footNote : std::string();
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_device->SetAlignment(platform::kPrintAlignLeft);
  const int width = m_device->GetTextWidth(note);
  // An unmeasured width is negative and fails this test, so the note is then drawn whole.
  if (width > right - left) {
    // A foot note longer than its box wraps at the last blank that fits and
    // goes on in a box of the same height below.
    size_t cut = std::string::npos;
    for (size_t blank = note.find(' '); blank != std::string::npos; blank = note.find(' ', blank + 1)) {
      const int w = m_device->GetTextWidth(note.substr(0, blank));
      if (w < 0 || w > right - left) break;
      cut = blank;
    }
    if (cut != std::string::npos) {
      m_device->DrawText(left, top, right, bottom, note.substr(0, cut));
      // The second line is the last one: what does not fit there is shortened.
      m_device->DrawText(left, bottom, right, bottom + (bottom - top), FitText(note.substr(cut + 1), right - left));
    } else {
      m_device->DrawText(left, top, right, bottom, FitText(note, right - left));
    }
  } else {
    m_device->DrawText(left, top, right, bottom, note);
  }
  m_device->TextOut(pageX, pageY, PageText(m_page, model));
}

bool HPrinterBase::IsAmount(const std::string& text) {
  // At least one digit is required, so "(1,234.50)" is an amount but a lone "-" is not.
  bool digit = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9')
      digit = true;
    else if (std::string(",.()$-+% ").find(ch) == std::string::npos)
      return false;
  }
  return digit;
}

namespace {

// The byte position where the last character of the text starts.
size_t LastCharStart(const std::string& text) {
  size_t i = text.size();
  if (i == 0) return 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; stepping back over them reaches the lead
  // byte, so a character is never cut in half.
  --i;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

// The end of an option's name that tells it from its neighbours: the strike
// and call/put ("... 450.00 P", or the last nine characters of a symbol such
// as "SPY250620P00450000"); empty for other texts.
std::string OptionTail(const std::string& text) {
  const size_t n = text.size();
  if (n >= 4 && text[n - 2] == ' ' && (text[n - 1] == 'C' || text[n - 1] == 'P')) {
    // The search starts before the blank in front of C or P, so it finds the one before the
    // strike: "SPY 450.00 P" gives " 450.00 P".
    const size_t blank = text.rfind(' ', n - 3);
    return blank == std::string::npos ? text.substr(n - 2) : text.substr(blank);
  }
  if (n >= 16) {
    // Nine characters are the call/put letter and eight strike digits, "P00450000" in the example
    // above.
    const std::string tail = text.substr(n - 9);
    bool digits = tail[0] == 'C' || tail[0] == 'P';
    for (size_t i = 1; i < tail.size() && digits; ++i) digits = tail[i] >= '0' && tail[i] <= '9';
    if (digits) return tail;
  }
  return std::string();
}

}  // namespace

std::string HPrinterBase::FitText(const std::string& text, int width) const {
  const int measured = m_device->GetTextWidth(text);
  if (measured < 0 || measured <= width) return text;
  static const std::string kEllipsis = "\u2026";
  const std::string tail = OptionTail(text);
  // Only the part before the tail is shortened, so two options that differ in strike can still be
  // told apart.
  std::string head = text.substr(0, text.size() - tail.size());
  while (!head.empty()) {
    // One whole character goes at a time and the result is measured again, which keeps the longest
    // start that fits.
    head.erase(LastCharStart(head));
    const std::string candidate = head + kEllipsis + tail;
    const int w = m_device->GetTextWidth(candidate);
    if (w >= 0 && w <= width) return candidate;
  }
  // Reached when even the ellipsis and tail are too wide; the result may then exceed the width.
  return kEllipsis + tail;
}

void HPrinterBase::DrawCell(int left, int top, int right, int bottom, const std::string& text, int alignment) {
  // An empty text is not measured and is drawn in its box as it is.
  const int width = text.empty() ? -1 : m_device->GetTextWidth(text);
  if (width < 0 || width <= right - left) {
    m_device->DrawText(left, top, right, bottom, text);
  } else if (IsAmount(text)) {
    // An amount is never shortened, since missing digits would make it a different figure. Its box
    // grows away from the aligned edge instead: with right at 500 and a width of 90, left moves
    // from 430 to 410.
    if (alignment == platform::kPrintAlignRight)
      left = right - width;
    else
      right = left + width;
    m_device->DrawText(left, top, right, bottom, text);
  } else {
    m_device->DrawText(left, top, right, bottom, FitText(text, right - left));
  }
}

int HPrinterBase::DrawLabel(int x, int y, const std::string& label) {
  m_device->TextOut(x, y, label);
  const int width = m_device->GetTextWidth(label);
  // Returns where the label ends, or -1 when that is unknown; ValueX understands both.
  return width < 0 ? -1 : x + width;
}

int HPrinterBase::ValueX(int valueX, int labelEnd) const {
  if (labelEnd < 0) return valueX;
  // The value keeps its fixed place unless the label reaches too close, and then moves right to
  // leave a gap.
  return std::max(valueX, labelEnd + X(6));
}

void HPrinterBase::DrawHeaderValue(int x, int y, int right, int lineHeight, const std::string& text,
                                   const std::string& unmeasured, int maxLines) {
  // Wrapping needs measured widths, so without them the caller's substitute text goes on a single
  // line.
  if (m_device->GetTextWidth(text) < 0) {
    m_device->TextOut(x, y, unmeasured);
    return;
  }
  const std::vector<std::string> lines = WrapText(*m_device, text, right - x, maxLines);
  for (size_t i = 0; i < lines.size(); ++i) m_device->TextOut(x, y + lineHeight * static_cast<int>(i), lines[i]);
}

void HPrinterBase::DrawTwoLineHeadings(int left, const std::vector<Column>& columns, int gap, int extra) {
  m_x = X(left);
  for (size_t c = 0; c < columns.size() && c < m_columnWidths.size(); ++c) {
    const int right = m_x + X(m_columnWidths[c] - gap);
    m_device->SetAlignment(columns[c].alignment);
    // m_y is the line between the two heading rows: the upper text ends there and the lower one
    // starts there. It is not moved here; DrawListHeadings does that.
    m_device->DrawText(m_x, m_y - Y(16), right, m_y, columns[c].upper);
    m_device->DrawText(m_x, m_y, right, m_y + Y(16), columns[c].lower);
    m_device->DrawLine(m_x, m_y + Y(17), right, m_y + Y(17));
    m_x += X(m_columnWidths[c] + extra);
  }
}

void HPrinterBase::DrawRowCells(int left, const std::vector<std::string>& row, const std::vector<Column>& columns,
                                int gap, int extra, size_t skipCell) {
  m_x = X(left);
  const size_t count = std::min(columns.size(), m_columnWidths.size());
  size_t c = 0;
  // Cell 0 is never drawn; cell 1 belongs to the first column.
  for (size_t cell = 1; cell < row.size() && c < count; ++cell) {
    // Because cell 0 is never drawn, 0 can mean that nothing is skipped. A skipped cell does not
    // use up a column: with skipCell 3, cell 4 lands in the third column.
    if (skipCell != 0 && cell == skipCell) continue;
    m_device->SetAlignment(columns[c].alignment);
    DrawCell(m_x, m_y, m_x + X(m_columnWidths[c] - gap), m_y + Y(17), row[cell], columns[c].alignment);
    m_x += X(m_columnWidths[c] + extra);
    ++c;
  }
}

int HTablePrinter::PrintPage(platform::PrintDevice* device, int displayMode, int viewKind) {
  if (!device) return 1;
  // The device and modes are set before the hooks run, because SetupPage and the drawing steps
  // read them. DrawRows comes last, as it moves m_y, from which the header is placed.
  m_device = device;
  m_displayMode = displayMode;
  m_viewKind = viewKind;
  SetupPage();
  DrawTitle();
  DrawHeader();
  DrawFooter();
  DrawRows();
  return 0;
}

int HTablePrinter::PrepareRows(platform::PrintDevice* device, int firstRow, int bottomReserve) {
  if (!device) return 1;
  m_device = device;
  PaginateRows(device, firstRow, bottomReserve);
  return 0;
}

void HTablePrinter::DrawCentredTitle(std::string title, int estimateExtra, int y) {
  // Added before the estimate, so the longer title is centred too.
  if (m_page > 1) title += " (cont.)";
  // Each character counts as 12 hundredths of an inch; estimateExtra is added in pixels. Twenty
  // characters at m_sx 3 with 20 extra give 740, so on a page 2550 wide the title starts at 905.
  const int estimate = static_cast<int>(Utf8Length(title) * 12 * m_sx + estimateExtra);
  m_device->SelectFont(platform::kPrintFont18Bold);
  m_device->TextOut((m_pageWidth - estimate) / 2, y, title);
}

void HTablePrinter::DrawHeaderLine(int left, int accountX, int rangeX, int printedX, size_t accountChars) {
  const HViewDataModel* model = Model();
  HReportHeader header;
  if (model) header = model->header;
  const int R = Landscape() ? 310 : 0;
  const int P = Landscape() ? 760 : 0;
  m_device->SelectFont(platform::kPrintFont12);
  // The ends are measured while the label font is still selected; ValueX later uses them to keep
  // the values clear of the labels.
  const int accountEnd = DrawLabel(X(left), m_y + Y(29), "Account:");
  const int rangeEnd = DrawLabel(X(left + R), m_y + Y(29), "Range:");
  const int printedEnd = DrawLabel(X(left + P), m_y + Y(29), "Printed:");
  m_device->SelectFont(platform::kPrintFont14Bold);
  // The account whole, on a second line when it would reach "Range:".
  DrawHeaderValue(ValueX(X(accountX), accountEnd), m_y + Y(30), X(left + R) - X(10), Y(20), header.account,
                  accountChars ? Shorten(header.account, accountChars) : header.account, R > 0 ? 2 : 1);
  m_device->TextOut(ValueX(X(rangeX + R), rangeEnd), m_y + Y(30), header.period);
  m_device->TextOut(ValueX(X(printedX + P), printedEnd), m_y + Y(30), DateToText(header.datePrinted));
}

void HTablePrinter::DrawFootNote(int left, int rightMargin) {
  DrawFooterAt(X(left), m_pageHeight - Y(80), m_pageWidth - X(rightMargin), m_pageHeight - Y(60),
               m_pageWidth - X(rightMargin - 20), m_pageHeight - Y(80));
}

void HTablePrinter::DrawListHeadings(int left, int gap, int extra) {
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_y += Y(87);
  DrawTwoLineHeadings(left, m_columns, gap, extra);
  // The plain font is left selected for the rows that follow, and m_y ends just below the heading
  // rule.
  m_device->SelectFont(platform::kPrintFont10);
  m_y += Y(18);
}

const HViewDataModel* HTablePrinter::PageRowsOrEmpty(int left, const char* emptyMessage, size_t& first, size_t& end) {
  const HViewDataModel* model = Model();
  // Without a model the range stays empty and the page is treated as one without rows.
  first = end = 0;
  if (model) PageRows(model->pageStarts, model->rows.size(), m_page, first, end);
  // A model is returned only when the page has rows, so callers may use it and the range directly
  // after a null check.
  if (first != end) return model;
  if (m_page == 1) {
    m_device->SelectFont(platform::kPrintFont12Bold);
    m_device->TextOut(X(left), m_y + Y(16), emptyMessage);
  }
  return nullptr;
}

int EstimatedTextLines(const std::string& text, int widthHundredths, int maxLines) {
  // A 10-point character taken as 32/600 inch wide.
  const int perLine = std::max(1, widthHundredths * 6 / 32);
  int lines = 1, used = 0;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    int length = static_cast<int>(Utf8Length(word));
    // The 1 is the blank between two words.
    if (used > 0 && used + 1 + length <= perLine) {
      used += 1 + length;
      continue;
    }
    if (used > 0) ++lines;
    // A word longer than a line takes as many lines as it fills.
    while (length > perLine) {
      // With 15 a line, a word of 40 adds two lines and leaves 10 characters on the last, which
      // later words can join.
      ++lines;
      length -= perLine;
    }
    used = length;
  }
  // An empty text counts as one line, and a limit below 1 is taken as 1.
  return std::clamp(lines, 1, std::max(1, maxLines));
}

std::vector<std::string> WrapText(const platform::PrintDevice& device, const std::string& text, int width,
                                  int maxLines) {
  std::vector<std::string> lines;
  // A text that fits or cannot be measured comes back whole, its blanks untouched.
  if (device.GetTextWidth(text) < 0 || device.GetTextWidth(text) <= width) return {text};
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      // Runs of blanks produce no empty words, so wrapped lines are joined with single blanks. A
      // text that is too wide but holds only blanks gives no lines.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  std::string line;
  // The word is copied because pieces may be cut off its front below.
  for (std::string w : words) {
    std::string joined = line.empty() ? w : line + " " + w;
    if (device.GetTextWidth(joined) <= width) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // A word wider than the column is broken into pieces that fit.
    while (device.GetTextWidth(w) > width && Utf8Length(w) > 1) {
      // The whole word is known not to fit, so the search starts one character shorter. It stops
      // at one character even if that is too wide, so every round makes the word shorter and the
      // loop ends.
      size_t n = Utf8Length(w) - 1;
      while (n > 1 && device.GetTextWidth(Utf8Left(w, n)) > width) --n;
      const std::string head = Utf8Left(w, n);
      lines.push_back(head);
      w = w.substr(head.size());
    }
    // What is left of the word opens the next line, and following words may still join it.
    line = w;
  }
  if (!line.empty()) lines.push_back(line);
  if (static_cast<int>(lines.size()) > maxLines) {
    // maxLines must be at least 1 here, as the last kept line is changed next. Its end gives way
    // until the dots fit, to show that text was left out.
    lines.resize(static_cast<size_t>(maxLines));
    std::string& last = lines.back();
    while (!last.empty() && device.GetTextWidth(last + "...") > width) last = Utf8Left(last, Utf8Length(last) - 1);
    last += "...";
  }
  return lines;
}
