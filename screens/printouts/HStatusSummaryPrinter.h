#pragma once
#include <string>
#include <vector>

#include "model/accounts/HSelectionManager.h"
#include "screens/HViewDataModel.h"
#include "screens/status_summary/HStatusSummary.h"

namespace platform {
class PrintDevice;
}

// Check 5's sentence for the number of corporate events in the range.
std::string CorporateActionsText(int count);

// Whether the id is one of the section's bold ids.
bool IsMarked(const HStatusSummarySection& section, const std::string& id);

// The printer of the Gain/Loss Status Summary. The prepare pass lays the
// whole report out as positioned lines (notes, in 1/600 inch) in the device's
// HStatusSummaryViewModel, breaking pages as it goes, and places the five
// transaction histories row by row; each page is then drawn from the notes
// recorded for it. Made on the stack for one call.
class HStatusSummaryPrinter {
 public:
  HStatusSummaryPrinter() = default;
  virtual ~HStatusSummaryPrinter() = default;

  // 1 without a device or print model; otherwise the report is laid out and 0.
  int PreparePrint(platform::PrintDevice* device);
  // 1 without a device or print model; otherwise the current page is drawn
  // and 0.
  int PrintPage(platform::PrintDevice* device);

  // --- layout (1/600 inch)
  void Paginate();
  // Takes the device's model and starts an empty layout at (175, 1000) with
  // the page height of the device's orientation; false without a model.
  bool BeginLayout(platform::PrintDevice* device);
  // Closes the last page of a layout begun with BeginLayout.
  void EndLayout();
  void MoveTo(int x, int y) {
    m_x = x;
    m_y = y;
  }
  int GetY() const { return m_y; }
  // Moves down by advance and adds the line at the running x; a line that
  // reaches the bottom band opens the next page at 1000.
  void AddNote(int advance, const std::string& text, int right, int font, int alignment);
  void AddNotes(int advance, const std::vector<std::string>& lines, int right, int font, int alignment);
  // Adds the section's anchor note and places its rows, recording per page
  // the rows it holds.
  void PlaceSection(HStatusSummarySection& section);

  // --- content
  void AddGeneralInformation();
  void AddSalesTotalCheck();
  void AddSummaryOf1099Sales();
  void AddSummaryOfTransactions();
  void AddReconciledCheck();
  void AddShortSalesCheck();
  void AddUnconfirmedCheck();
  void AddCorporateActionsCheck();
  void AddUngroupedSalesCheck();
  void AddGainLossCheck();
  // The user's 1099 sales in the order of their printed labels: Stocks,
  // Options, Mutual Funds, Exchange Traded Funds, Bonds, Futures, FOREX,
  // Gross Proceeds; 0 for a group without a row and for the selectors.
  void GetUser1099Sales(double sales[8]);
  void GetNotReconciledLines(std::vector<std::string>& lines);

  // The lower headings, upper headings and alignments of the kind's columns
  // (kind 3 has no "Position" column).
  static void GetSectionColumns(std::vector<std::string>& upper, std::vector<std::string>& lower,
                                std::vector<int>& alignments, std::vector<int>& widths, int kind);

  // The computed summary and selection of the last prepare pass.
  const HStatusSummary& GetSummary() const { return m_summary; }
  // Overrides the summary the content is laid out from (ComputeStatusSummary
  // is not called when set).
  void UseSummary(const HStatusSummary& summary) {
    m_summary = summary;
    m_summaryGiven = true;
  }

 private:
  void StartPages();
  void SetupPage();
  void DrawTitle();
  void DrawHeader();
  void DrawNotes();
  void DrawFooter();
  void DrawSection(HStatusSummarySection& section, int kind);
  // The headings over the columns as wide as widths (the kind's own widths
  // when it holds another count).
  void DrawSectionHeadings(const std::vector<int>& widths, int kind);
  // The widths (1/600 inch) the section's columns are laid out with, in
  // both passes: the table's, but for an account column widened for the
  // section's longest name (as the layout estimates it) into the room the
  // page leaves right of the columns and what the Action column does not
  // need.
  std::vector<int> LaidOutWidths(const HStatusSummarySection& section, int kind) const;
  // What each column needs on the page for its headings and cells, measured
  // (1/600 inch); 0 for the symbol and the account.
  std::vector<int> MeasuredNeeds(const HStatusSummarySection& section, int firstRow, int lastRow,
                                 const std::vector<std::string>& upper, const std::vector<std::string>& lower) const;
  // Widens the columns whose widest cell of the rows [firstRow, lastRow]
  // does not fit, as far as the page leaves room; then the account column
  // as far as each name needs to keep to the lines laid out for it in a
  // column laidOutAccount wide, from the room left and from what the other
  // columns do not need.
  void FitSectionWidths(const HStatusSummarySection& section, int firstRow, int lastRow,
                        const std::vector<std::string>& upper, const std::vector<std::string>& lower,
                        int laidOutAccount, std::vector<int>& widths);
  // The least width (1/600 inch) on which the selected font breaks the text
  // onto no more than the lines.
  int WidthForLines(const std::string& text, int lines) const;
  // The header's account in the selected font cut to the width (device
  // units) with "..." when it does not fit.
  std::string FitAccount(const std::string& text, int width) const;
  // One cell in its box (device units); a text wider than the box is drawn
  // whole past the box's edge on the side away from its alignment.
  void DrawSectionCell(int left, int top, int right, int bottom, const std::string& text, int alignment);

  void AnswerHeading(const std::string& heading, const std::string& answer);
  void Explanation(const std::vector<std::string>& lines);
  void HistoryBlock(int section, const std::vector<std::string>& title, const std::string& hint);
  void AmountLine(const std::string& label, double amount, int font = 1);
  void EmptyLine();

  int X(int v) const { return static_cast<int>(v * m_xScale); }
  int Y(int v) const { return static_cast<int>(v * m_yScale); }

  platform::PrintDevice* m_device = nullptr;
  HStatusSummaryViewModel* m_model = nullptr;
  int m_noteCount = 0;
  int m_pageFirstNote = 1;
  int m_page = 1;
  int m_x = 175;
  int m_y = 200;
  double m_xScale = 0.0;
  double m_yScale = 0.0;
  int m_pageWidth = 6400;
  int m_pageHeight = 4600;
  HSelectionRecord m_selection;
  HStatusSummary m_summary;
  bool m_summaryGiven = false;
};
