#pragma once
#include <string>
#include <vector>

class CReconSchDPropDlg;

// What the step page of one review step shows: its rows of figures, taken
// from the wizard sheet's display values and flags. A row may carry a square
// (green when its check holds, else red).
struct ReconStepRow {
  std::string label;
  std::string value;
  bool hasSquare = false;
  bool green = false;
};

// The rows of the step page of a step index (0 to 6); steps 3, 5 and 6 show
// only their status text.
std::vector<ReconStepRow> ReconStepPageRows(int step, const CReconSchDPropDlg& sheet);

// The wash-sale line of the last step page.
std::string ReconWashSaleText();

// A button of a step page: its id, text and tooltip, the row it stands
// beside (-1: under the rows) and what it does. Every button that opens a
// tool that can change data refreshes the wizard afterwards.
struct ReconStepButton {
  int id;
  const char* text;
  const char* tip;
  int row;
  void (*press)(CReconSchDPropDlg& sheet);
};

// The buttons of the step page of a step index (0 to 6).
const std::vector<ReconStepButton>& ReconStepButtons(int step);
// Presses the button of the id on the step page of the step index; false
// when the page has no such button.
bool PressReconStepButton(CReconSchDPropDlg& sheet, int step, int id);

// The last step page's export prompt ("To Export to Tax Software: " and its
// button) is shown once step 7 is yellow or green.
bool ReconShowsExportPrompt(const CReconSchDPropDlg& sheet);

// The questions the step pages ask.
extern const char* const kReconInvalidBaselineText;
extern const char* const kReconInvalidBaselineCaption;
extern const char* const kReconExpiredOptionsText;
extern const char* const kReconExpiredOptionsCaption;
