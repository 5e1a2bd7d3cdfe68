#include "screens/maintenance/CReconSchDStepPages.h"

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "screens/maintenance/CReconSchDPropDlg.h"

std::vector<ReconStepRow> ReconStepPageRows(int step, const CReconSchDPropDlg& sheet) {
  using D = CReconSchDPropDlg;
  auto v = [&sheet](int index) { return sheet.Value(index); };
  switch (step) {
    case 0:
      return {
          {"a) User Provided 1099 Sells Total:", v(D::kUser1099Sales)},
          {"b) Sells - All:", v(D::kSalesAll)},
          {"c) Adjustments: (not in 1099)", v(D::kAdjustments)},
          {"d) QM Calculated 1099 Sells Total (b-c):", v(D::kCalculated1099)},
          {"e) Difference (d - a):", v(D::kDifference1099), true,
           StrToDouble(v(D::kDifference1099)) == 0.0},
      };
    case 1:
      return {
          {"a) Baseline", "", true, sheet.m_NoInvalidBaseline},
          {"b) Sells Transactions", "", true, sheet.m_1099Reconciled},
          {"c) Account", "", true, sheet.m_NoMissingPositions},
      };
    case 3:
      return {
          {"Unexpired Old Options Contracts", v(D::kOldOptionCount)},
          {"Unresolved Reminder Transactions", v(D::kReminderCount)},
          {"Unconfirmed Transactions", v(D::kUnconfirmedCount)},
      };
    case 6:
      return {
          {"a) Transaction Screen Sells - All:", v(D::kTransScreenSales)},
          {"b) Tax Report Screen Sells:", v(D::kTaxReportSales)},
          {"c) This Year's Sells, for any Buy:", v(D::kClosedLongSales)},
          {"d) Prior Year Short Sells, Closed this year:", v(D::kClosedPriorShortSales)},
          {"e) This Year's Short Sells, Closed this year: ", v(D::kClosedCurrentShortSales)},
          {"f ) This Year's Short Sells, Not Closed:", v(D::kOpenCurrentShortSales)},
          {"g) Basis Adjustments (Manual & Options):", v(D::kAdjustments)},
          {"Difference in Sells [a - (b - d + f + g)]: (a vs. b)", v(D::kDifferenceInSells)},
          {"Tax Report Screen Cost:", v(D::kTaxReportCost)},
          {"Tax Report Gain/Loss (Sells - Cost):", v(D::kTaxReportGain)},
      };
    default:
      return {};
  }
}

std::string ReconWashSaleText() {
  HSession* session = HSession::Instance();
  CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  const bool on = prefs && prefs->GetBool(ClientPrefWashSale);
  return on ? "Wash Sale Adjustment is On." : "Wash Sale Adjustment is Off.";
}
