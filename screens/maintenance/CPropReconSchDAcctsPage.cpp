#include "screens/maintenance/CPropReconSchDAcctsPage.h"

#include "core/TextConv.h"
#include "screens/maintenance/CReconSchDPropDlg.h"

const char* const CPropReconSchDAcctsPage::kRowLabels[kRowCount] = {
    "a) Buys",
    "b) Sells",
    "c) Ungrouped Sells",
    "d) Short Sells to Open",
    "e) Buys to Cover",
    "f) Ungrouped Short Sells",
    "g) Unexpired Old Options Contracts",
    "h) Unresolved Reminder Transactions",
    "i) Unconfirmed Transactions",
    "j) Transaction Screen Sales",
    "k) Tax Report Sales",
    "l) Tax Report Cost",
    "m) Tax Report Gain/Loss",
};
const char* const CPropReconSchDAcctsPage::kCompleteText = "Gain/Loss Reconciliation is complete.";
const char* const CPropReconSchDAcctsPage::kReviewText = "To Review the Reconciliation steps, Click on Continue.";

void CPropReconSchDAcctsPage::OnAccountChosen(const std::string& acctId) {
  m_sheet.SetAccountId(acctId);
  if (!m_sheet.Initialised()) return;
  m_sheet.RefreshWizard();
  m_sheet.m_ContinueEnabled = !acctId.empty();
}

void CPropReconSchDAcctsPage::OnDatesChanged(HDateTime& from, HDateTime& to, bool fromChanged) {
  if (HDateTime(from.GetYear(), from.GetMonth(), from.GetDay()).GetValue() >
      HDateTime(to.GetYear(), to.GetMonth(), to.GetDay()).GetValue()) {
    if (fromChanged)
      to = HDateTime(from.GetYear(), from.GetMonth(), from.GetDay(), 23, 59, 59);
    else
      from = HDateTime(to.GetYear(), to.GetMonth(), to.GetDay(), 0, 0, 0);
  }
  m_sheet.SetRange(from, to);
  if (m_sheet.AccountId().empty() || !m_sheet.Initialised()) return;
  m_sheet.RefreshWizard();
  m_sheet.m_ContinueEnabled = true;
}

void CPropReconSchDAcctsPage::Refresh() {
  m_sheet.LoadTotalsWithProgress();
  FillRows();
}

void CPropReconSchDAcctsPage::FillRows() {
  m_sheet.BuildDisplayValues();
  const HStatusSummary& s = m_sheet.Summary();
  m_rows[0] = IntToStr(s.buyCount, false);
  m_rows[1] = IntToStr(s.sellCount, false);
  m_rows[2] = IntToStr(s.ungroupedSellCount, false);
  m_rows[3] = IntToStr(s.shortSellCount, false);
  m_rows[4] = IntToStr(s.buyToCoverCount, false);
  m_rows[5] = IntToStr(s.ungroupedShortSellCount, false);
  m_rows[6] = m_sheet.Value(CReconSchDPropDlg::kOldOptionCount);
  m_rows[7] = m_sheet.Value(CReconSchDPropDlg::kReminderCount);
  m_rows[8] = m_sheet.Value(CReconSchDPropDlg::kUnconfirmedCount);
  m_rows[9] = "$" + m_sheet.Value(CReconSchDPropDlg::kTransScreenSales);
  m_rows[10] = "$" + m_sheet.Value(CReconSchDPropDlg::kTaxReportSales);
  m_rows[11] = "$" + m_sheet.Value(CReconSchDPropDlg::kTaxReportCost);
  m_rows[12] = "$" + m_sheet.Value(CReconSchDPropDlg::kTaxReportGain);
}

void CPropReconSchDAcctsPage::SetOverallStatus(bool allDone) {
  m_statusText = allDone ? kCompleteText : kReviewText;
  m_square = allDone ? kGreen : kYellow;
}
