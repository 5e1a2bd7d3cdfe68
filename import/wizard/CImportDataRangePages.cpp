#include "import/wizard/CImportDataRangePages.h"

#include <algorithm>

#include "core/HChunkBuffer.h"
#include "core/Messages.h"
#include "import/wizard/PreviewLines.h"

namespace {
std::string Decimal(int value) { return std::to_string(value); }

// The search is case-sensitive, and a row past the end counts as not containing the text.
bool ContainsAt(const std::vector<std::string>& lines, size_t row, const std::string& text) {
  return row < lines.size() && lines[row].find(text) != std::string::npos;
}

// A negative column gives the whole line, and a column at or past the line's end gives an empty
// string, where substr alone would throw for one past the end.
std::string From(const std::string& line, int column) {
  const size_t start = column < 0 ? 0 : static_cast<size_t>(column);
  return start < line.size() ? line.substr(start) : std::string();
}
}  // namespace

const char* const CImportDataRangePage::kNoDataMessage =
    "Your current selection left no data to import, Please select correct data heading or keyword.";

void CImportDataRangePage::OnBack() {
  m_Lines.clear();
  m_Highlights.clear();
  EndPage(kAnswerBack);
}

// A null input gives an empty preview. Lines and highlights are kept at equal length, so one row
// number serves both.
void CImportDataRangePage::InitPreview(const HTextSource* input) {
  m_Lines = input ? SplitPreviewLines(*input) : std::vector<std::string>();
  ClearHighlights();
}

void CImportDataRangePage::ClearHighlights() { m_Highlights.assign(m_Lines.size(), Highlight()); }

// Rows outside the preview are ignored, which lets the Redraw methods mark fixed rows even when
// the text is shorter. A row holds one highlight, so a later call replaces an earlier one.
void CImportDataRangePage::SetHighlight(int row, int start, int end, unsigned int colour) {
  if (row < 0 || static_cast<size_t>(row) >= m_Highlights.size()) return;
  m_Highlights[static_cast<size_t>(row)] = Highlight{start, end, colour};
}

// The end is exclusive: start 2 and end 5 give characters 2, 3 and 4. A negative start or end
// gives the whole line, and an end beyond the line is cut to its length.
std::string CImportDataRangePage::MarkedText(int row, int start, int end) const {
  if (row < 0 || static_cast<size_t>(row) >= m_Lines.size()) return std::string();
  const std::string& line = m_Lines[static_cast<size_t>(row)];
  if (start < 0 || end < 0) return line;
  if (static_cast<size_t>(start) >= line.size() || end <= start) return std::string();
  return line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// ---------------------------------------------------------------------------
// Page 1b

CImportProfilePrecDlg::CImportProfilePrecDlg() {
  m_Caption = "Import  Analysis (Data Format Discovery) part 1b of 4";
}

int CImportProfilePrecDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

// Brings the flags and outputs into one consistent mode before drawing. The heading flag wins if
// m_NoSelection is set as well, and keyword mode keeps a keyword set earlier.
void CImportProfilePrecDlg::OnInitDialog() {
  InitPreview(m_FileText);
  m_HelpText =
      "To select a heading or change the current selection, within the Preview of data, mouse click on the first "
      "character of the first word of the heading row.  To select a keyword, mouse click and hold/drag to indicate "
      "your selection.";
  if (m_HeadingFlag) {
    m_PrecKeyword.clear();
    m_NoSelection = 0;
  } else if (m_NoSelection) {
    m_HeadingFlag = 0;
    m_HeadingRow = m_HeadingCol = -1;
    m_PrecKeyword.clear();
  } else {
    m_HeadingFlag = 0;
    m_HeadingRow = m_HeadingCol = -1;
  }
  Redraw();
}

void CImportProfilePrecDlg::OnDataHeading() {
  m_HeadingFlag = 1;
  m_PrecKeyword.clear();
  m_NoSelection = 0;
  Redraw();
}

// The keyword mark itself is left alone, so a mark made before switching modes is highlighted
// again.
void CImportProfilePrecDlg::OnPrecedingKeyword() {
  m_HeadingFlag = 0;
  m_HeadingRow = m_HeadingCol = -1;
  m_NoSelection = 0;
  Redraw();
}

void CImportProfilePrecDlg::OnNone() {
  m_NoSelection = 1;
  m_HeadingFlag = 0;
  m_HeadingRow = m_HeadingCol = -1;
  m_PrecKeyword.clear();
  Redraw();
}

void CImportProfilePrecDlg::OnSelection(int row, int lower, int higher) {
  if (m_NoSelection) return;
  if (m_HeadingFlag) {
    m_HeadingSelRow = row;
    m_HeadingSelCol = lower;
    m_HeadingRowText = row < 0 ? "" : Decimal(row + 1);
    m_HeadingColText = row < 0 ? "" : Decimal(lower + 1);
  } else {
    // A click without dragging selects nothing and so removes the keyword mark.
    if (lower == higher) {
      m_KeywordRow = m_KeywordStart = m_KeywordEnd = -1;
    } else {
      m_KeywordRow = row;
      m_KeywordStart = lower;
      m_KeywordEnd = higher;
    }
    m_KeywordRowText = m_KeywordRow < 0 ? "" : Decimal(m_KeywordRow + 1);
    // The read-out is one-based and inclusive: start 4 and exclusive end 9 show as "5-9", so only
    // the start needs the added one.
    m_KeywordRangeText = m_KeywordRow < 0 ? "" : Decimal(m_KeywordStart + 1) + "-" + Decimal(m_KeywordEnd);
  }
  Redraw();
}

void CImportProfilePrecDlg::Redraw() {
  ClearHighlights();
  if (m_NoSelection) return;
  if (!m_HeadingFlag && m_KeywordRow >= 0) {
    SetHighlight(m_KeywordRow, m_KeywordStart, m_KeywordEnd, kKeywordColour);
    // Refreshing the read-outs here as well fills them for marks that were set before the page
    // opened, without a new selection.
    m_KeywordRowText = Decimal(m_KeywordRow + 1);
    m_KeywordRangeText = Decimal(m_KeywordStart + 1) + "-" + Decimal(m_KeywordEnd);
  } else if (m_HeadingFlag && m_HeadingSelRow >= 0) {
    SetHighlight(m_HeadingSelRow, m_HeadingSelCol, -1, kHeadingColour);
    m_HeadingRowText = Decimal(m_HeadingSelRow + 1);
    m_HeadingColText = Decimal(m_HeadingSelCol + 1);
  }
}

// First settles the outputs for the chosen mode, then builds the cut from them. In keyword mode
// without a mark, m_PrecKeyword stays as it was; if it is empty, the cut starts at the first line.
bool CImportProfilePrecDlg::OnContinue() {
  if (m_NoSelection) {
    m_HeadingRow = m_HeadingCol = -1;
    m_PrecKeyword.clear();
  } else if (m_HeadingFlag) {
    m_HeadingRow = m_HeadingSelRow;
    m_HeadingCol = m_HeadingSelCol;
    m_PrecKeyword.clear();
    m_KeywordRow = m_KeywordStart = m_KeywordEnd = -1;
  } else if (m_KeywordRow >= 0) {
    m_PrecKeyword = MarkedText(m_KeywordRow, m_KeywordStart, m_KeywordEnd);
    m_HeadingRow = m_HeadingCol = -1;
  }

  const size_t headingRow = m_HeadingRow < 0 ? 0 : static_cast<size_t>(m_HeadingRow);
  const int headingCol = m_HeadingCol < 0 ? 0 : m_HeadingCol;
  if (m_FirstBuffer) m_FirstBuffer->Clear();
  std::string cut;
  // Starting past the end means that a keyword found nowhere copies no lines and leads to the
  // no-data message.
  size_t begin = m_Lines.size();
  if (!m_PrecKeyword.empty()) {
    // The first line containing the text counts, even if the user marked a later one. That line is
    // dropped and the cut begins with the next.
    for (size_t i = 0; i < m_Lines.size(); ++i)
      if (ContainsAt(m_Lines, i, m_PrecKeyword)) {
        begin = i + 1;
        break;
      }
  } else if (headingRow < m_Lines.size()) {
    cut += From(m_Lines[headingRow], headingCol) + "\r\n";
    begin = headingRow + 1;
  }
  for (size_t i = begin; i < m_Lines.size(); ++i) cut += m_Lines[i] + "\r\n";

  // A single line could at best be the heading, with no data below it. The page stays open with
  // its preview intact, so the user can mark again.
  if (cut.empty() || m_Lines.size() == 1) {
    ShowMessage(kNoDataMessage, platform::kMbIconWarning);
    return false;
  }
  if (m_FirstBuffer) m_FirstBuffer->Append(cut.data(), cut.size());
  m_Lines.clear();
  EndPage(kAnswerOk);
  return true;
}

// ---------------------------------------------------------------------------
// Page 1c

CImportProfileSelRowDlg::CImportProfileSelRowDlg() {
  m_Caption = "Import  Analysis (Data Format Discovery) part 1c of 4";
}

int CImportProfileSelRowDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

void CImportProfileSelRowDlg::OnInitDialog() {
  InitPreview(m_FirstBuffer);
  m_HelpText =
      "To select the first row of data or change the current selection, within the Preview of data, mouse click "
      "on the first character of the first word of the data row.";
  Redraw();
}

void CImportProfileSelRowDlg::Redraw() {
  ClearHighlights();
  if (m_PrevHeadingRow != -1) SetHighlight(0, 0, -1, kHeadingColour);
  if (m_DataSelRow != -1) SetHighlight(m_DataSelRow, m_DataSelCol, -1, kDataColour);
}

// Only the start of the selection matters here, since data lines run from that column to their
// end.
void CImportProfileSelRowDlg::OnSelection(int row, int lower, int higher) {
  m_DataSelRow = row;
  m_DataSelCol = lower;
  m_RowText = row < 0 ? "" : Decimal(row + 1);
  m_ColText = row < 0 ? "" : Decimal(lower + 1);
  Redraw();
}

bool CImportProfileSelRowDlg::OnContinue() {
  m_DataRow = m_DataSelRow < 0 ? 1 : m_DataSelRow;
  m_DataCol = m_DataSelCol < 0 ? 0 : m_DataSelCol;
  if (static_cast<size_t>(m_DataRow) >= m_Lines.size()) {
    ShowMessage(kNoDataMessage, platform::kMbIconWarning);
    return false;
  }
  if (m_SecondBuffer) {
    // Shown again after "Back", the page writes its cut afresh.
    m_SecondBuffer->Clear();
    AppendPreviewLine(*m_SecondBuffer, m_Lines[0]);
    for (size_t i = static_cast<size_t>(m_DataRow); i < m_Lines.size(); ++i)
      AppendPreviewLine(*m_SecondBuffer, From(m_Lines[i], m_DataCol));
  }
  m_Lines.clear();
  EndPage(kAnswerOk);
  return true;
}

// ---------------------------------------------------------------------------
// Page 1d

CImportProfileEndDlg::CImportProfileEndDlg() {
  m_Caption = "Import  Analysis (Data Format Discovery) part 1d of 4";
}

int CImportProfileEndDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

void CImportProfileEndDlg::OnInitDialog() {
  InitPreview(m_SecondBuffer);
  m_HelpText =
      "To select an End of File indication, within the Preview of data, mouse click and hold/drag to indicate "
      "your selection.";
  Redraw();
}

void CImportProfileEndDlg::OnEndOfFile() {
  m_EndMode = 0;
  Redraw();
}

void CImportProfileEndDlg::OnKeyword() {
  m_EndMode = 1;
  Redraw();
}

void CImportProfileEndDlg::OnSelection(int row, int lower, int higher) {
  // An empty selection removes the mark, and without a mark keyword mode keeps the text to its
  // end.
  if (lower == higher) {
    m_KeywordRow = m_KeywordStart = m_KeywordEnd = -1;
  } else {
    m_KeywordRow = row;
    m_KeywordStart = lower;
    m_KeywordEnd = higher;
  }
  Redraw();
}

void CImportProfileEndDlg::Redraw() {
  ClearHighlights();
  SetHighlight(0, 0, -1, kHeadingColour);
  SetHighlight(1, 0, -1, kDataColour);
  // Drawn last so that a keyword marked in row 0 or 1 shows over the heading or data colour.
  if (m_EndMode == 1 && m_KeywordRow >= 0) SetHighlight(m_KeywordRow, m_KeywordStart, m_KeywordEnd, kKeywordColour);
}

bool CImportProfileEndDlg::OnContinue() {
  // Only a marked keyword in keyword mode ends the data early; a keyword of an
  // earlier visit is not kept once "End of File" is chosen.
  m_EndKeyword = m_EndMode == 1 && m_KeywordRow >= 0 && m_KeywordStart >= 0 && m_KeywordEnd >= 0
                     ? MarkedText(m_KeywordRow, m_KeywordStart, m_KeywordEnd)
                     : std::string();
  size_t stop = m_Lines.size();  // one past the last data line
  if (!m_EndKeyword.empty()) {
    stop = 1;
    for (size_t i = 1; i < m_Lines.size(); ++i)
      if (ContainsAt(m_Lines, i, m_EndKeyword)) {
        stop = i + 1;
        break;
      }
  }
  if (m_WorkingText && !m_Lines.empty()) {
    for (size_t i = 0; i < stop && i < m_Lines.size(); ++i) AppendPreviewLine(*m_WorkingText, m_Lines[i]);
  }
  m_Lines.clear();
  EndPage(kAnswerOk);
  return true;
}
