/*
 * Runs the choice between adding missing transactions and showing a symbol's position history, and
 * supplies its wording, which the mode set before the run decides.
 */
#include "screens/maintenance/CBaselineDiscActReqDlg.h"

const char* const CBaselineDiscActReqDlg::kCaption = "Action Required: Add/Review Transactions";

int CBaselineDiscActReqDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  // An OK counts when the page was also ended through EndPage in this run; otherwise the caller
  // gets cancel and must not read the option.
  return RunPage() == kAnswerOk && HasEnded() ? kAnswerOk : kAnswerCancel;
}

std::string CBaselineDiscActReqDlg::AddText() const {
  switch (m_Mode) {
    case 1:
      return "Open \"Add Transactions\" (add missing Buys)";
    case 2:
      return "Open \"Add Transactions\" (add missing Sales)";
    default:
      return "Open \"Add Transactions\" (add missing Buys/Sales)";
  }
}

std::string CBaselineDiscActReqDlg::ControlTooltip(int id) {
  switch (id) {
    case kAddRadio:
      return "Select to Open Add transaction to Add missing buys.";
    case kHistoryRadio:
      return "Select to show position history.";
    case kContinue:
      return "Perform selected Operation.";
    case kCancel:
      return "Click to close the dialog.";
    default:
      return std::string();
  }
}
