#pragma once
#include <array>
#include <string>

#include "core/HDateTime.h"

#include "screens/maintenance/CPropReconSchDStatusPage.h"

class CReconSchDPropDlg;

// The wizard's first page: the account and range, and the summary of counts
// and totals (rows a to m) with the reconciliation's overall status.
class CPropReconSchDAcctsPage {
 public:
  static constexpr int kRowCount = 13;
  static const char* const kRowLabels[kRowCount];
  static const char* const kCompleteText;  // "Gain/Loss Reconciliation is complete."
  static const char* const kReviewText;    // "To Review the Reconciliation steps, Click on Continue."
  static constexpr ReconColour kGreen{0, 255, 0};
  static constexpr ReconColour kYellow{255, 241, 72};

  explicit CPropReconSchDAcctsPage(CReconSchDPropDlg& sheet) : m_sheet(sheet) {}

  // An account chosen (its id as text): the wizard is refreshed once the
  // sheet is initialised, and Continue comes on.
  void OnAccountChosen(const std::string& acctId);
  // A date picker changed: a from date after the to date moves the other
  // picker to the date just changed; with an account the wizard is
  // refreshed. The range as corrected is written back.
  void OnDatesChanged(HDateTime& from, HDateTime& to, bool fromChanged);

  // Reloads the sheet's totals and display values and fills rows a to m.
  void Refresh();
  // Fills rows a to m from the sheet as it is.
  void FillRows();
  // The overall status: complete and green when every step is done, else
  // the prompt to continue and yellow.
  void SetOverallStatus(bool allDone);

  const std::string& Row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
  const std::string& OverallStatusText() const { return m_statusText; }
  ReconColour SquareColour() const { return m_square; }

 private:
  CReconSchDPropDlg& m_sheet;
  std::array<std::string, kRowCount> m_rows;
  std::string m_statusText = kReviewText;
  ReconColour m_square = kYellow;
};
