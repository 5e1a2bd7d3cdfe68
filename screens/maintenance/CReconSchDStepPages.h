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
