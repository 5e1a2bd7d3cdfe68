#pragma once
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

class HTextSource;

// The three pages on which the user marks where the transaction data lie in
// the file when a new profile is made: page 1b the heading line or a preceding
// keyword, page 1c the first data line, page 1d the end of the data. Each page
// shows its input as preview lines, highlights the marks, and on "Continue"
// writes its cut of the text into the buffer the next page reads.

// Highlight colours as RGB.
inline constexpr unsigned int kHeadingColour = 0xFFFF00;  // yellow
inline constexpr unsigned int kDataColour = 0x00FF00;     // green
inline constexpr unsigned int kKeywordColour = 0x00FFFF;  // cyan

// What the three pages share: the preview lines of the input, one highlight
// per line, the help line and the "Back" button.
class CImportDataRangePage : public WizardPageModel {
 public:
  struct Highlight {
    int start = -1;  // -1 and -1: none
    int end = -1;    // -1 with a start: to the end of the line
    unsigned int colour = 0;
    bool operator==(const Highlight&) const = default;
  };

  static const char* const kNoDataMessage;

  std::string Caption() const override { return m_Caption; }
  const std::vector<std::string>& PreviewLines() const { return m_Lines; }
  const std::vector<Highlight>& Highlights() const { return m_Highlights; }
  const std::string& HelpText() const { return m_HelpText; }
  void OnBack();

 protected:
  // Shows the input's preview lines, without highlight.
  void InitPreview(const HTextSource* input);
  void ClearHighlights();
  void SetHighlight(int row, int start, int end, unsigned int colour);
  // The marked part of a row (from start, end minus start characters).
  std::string MarkedText(int row, int start, int end) const;

  std::vector<std::string> m_Lines;
  std::vector<Highlight> m_Highlights;
  std::string m_Caption;
  std::string m_HelpText;
};

// Page 1b: "Data Heading:", "Preceding KeyWord(s):" or "None".
class CImportProfilePrecDlg : public CImportDataRangePage {
 public:
  CImportProfilePrecDlg();

  // Inputs (not owned): the file text; the first buffer (output).
  const HTextSource* m_FileText = nullptr;
  HTextSource* m_FirstBuffer = nullptr;

  int m_NoSelection = 0;
  int m_HeadingFlag = 1;
  int m_KeywordRow = -1, m_KeywordStart = -1, m_KeywordEnd = -1;
  int m_HeadingSelRow = 0, m_HeadingSelCol = 0;
  // Outputs.
  std::string m_PrecKeyword;
  int m_HeadingRow = -1;
  int m_HeadingCol = -1;

  int DoModal();
  void OnInitDialog();
  void OnDataHeading();
  void OnPrecedingKeyword();
  void OnNone();
  // A mouse selection in the preview: the row and the lower and higher
  // character positions (row -1: no selection).
  void OnSelection(int row, int lower, int higher);
  // True when the page closed with IDOK.
  bool OnContinue();

  // The read-outs: the heading's row and start column, the keyword's row and range.
  const std::string& HeadingRowText() const { return m_HeadingRowText; }
  const std::string& HeadingColText() const { return m_HeadingColText; }
  const std::string& KeywordRowText() const { return m_KeywordRowText; }
  const std::string& KeywordRangeText() const { return m_KeywordRangeText; }

 private:
  void Redraw();
  std::string m_HeadingRowText, m_HeadingColText, m_KeywordRowText, m_KeywordRangeText;
};

// Page 1c: the first data line and the column at which data lines begin.
class CImportProfileSelRowDlg : public CImportDataRangePage {
 public:
  CImportProfileSelRowDlg();

  const HTextSource* m_FirstBuffer = nullptr;
  HTextSource* m_SecondBuffer = nullptr;
  // Page 1b's keyword selection and output heading, copied in by the wizard.
  int m_PrevKeywordRow = -1, m_PrevKeywordStart = -1, m_PrevKeywordEnd = -1;
  int m_PrevHeadingRow = -1, m_PrevHeadingCol = -1;

  int m_DataSelRow = 1, m_DataSelCol = 0;
  // Outputs.
  int m_DataRow = -1;
  int m_DataCol = -1;

  int DoModal();
  void OnInitDialog();
  void OnSelection(int row, int lower, int higher);
  bool OnContinue();

  const std::string& RowText() const { return m_RowText; }
  const std::string& ColText() const { return m_ColText; }

 private:
  void Redraw();
  std::string m_RowText, m_ColText;
};

// Page 1d: "End of File" or an end keyword.
class CImportProfileEndDlg : public CImportDataRangePage {
 public:
  CImportProfileEndDlg();

  // 0 "End of File", 1 "Keyword".
  int m_EndMode = 0;
  const HTextSource* m_SecondBuffer = nullptr;
  HTextSource* m_WorkingText = nullptr;
  int m_KeywordRow = -1, m_KeywordStart = -1, m_KeywordEnd = -1;
  // Output.
  std::string m_EndKeyword;

  int DoModal();
  void OnInitDialog();
  void OnEndOfFile();
  void OnKeyword();
  void OnSelection(int row, int lower, int higher);
  bool OnContinue();

  bool EndOfFileChecked() const { return m_EndMode == 0; }

 private:
  void Redraw();
};
