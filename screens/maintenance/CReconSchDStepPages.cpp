/*
 * Turns the state of the reconciliation wizard's sheet into the rows of its step pages and runs
 * what their buttons do. A press is looked up by step and id in one table, then its handler runs
 * between the sheet's BeginAction and EndAction. Handlers reach the tools through the sheet's
 * seams, which may be unset, so a seam is tested before it is called. After a tool has run, a
 * handler tells the other pages of changed data first and refreshes the wizard last. Step indexes
 * count from 0, while the page headings between the handlers count from 1.
 */
#include "screens/maintenance/CReconSchDStepPages.h"

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/transactions/InvalidTransFinder.h"
#include "platform/MessageBox.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"

// Steps 2, 4 and 5 have no case and give an empty list. The order of the rows matters: the buttons
// in kButtons name the row they stand beside by its position here.
std::vector<ReconStepRow> ReconStepPageRows(int step, const CReconSchDPropDlg& sheet) {
  using D = CReconSchDPropDlg;
  auto v = [&sheet](int index) { return sheet.Value(index); };
  switch (step) {
    case 0:
      // The square of row e) is decided by parsing the display text back to a number, so it is
      // green when that text reads as exactly zero.
      return {
          {"a) User Provided 1099 Sells Total:", v(D::kUser1099Sales)},
          {"b) Sells - All:", v(D::kSalesAll)},
          {"c) Adjustments: (not in 1099)", v(D::kAdjustments)},
          {"d) QM Calculated 1099 Sells Total (b-c):", v(D::kCalculated1099)},
          {"e) Difference (d - a):", v(D::kDifference1099), true,
           StrToDouble(v(D::kDifference1099)) == 0.0},
      };
    case 1:
      // These rows have no figure; the sheet's three flags speak through the squares alone.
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
      // By the label's formula, a = 1000, b = 900, d = 50, f = 100 and g = 50 give 1000 - (900 -
      // 50 + 100 + 50) = 0. Rows c) and e) are shown but take no part in it.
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

// Without a session or its preferences the line reads Off.
std::string ReconWashSaleText() {
  HSession* session = HSession::Instance();
  CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  const bool on = prefs && prefs->GetBool(ClientPrefWashSale);
  return on ? "Wash Sale Adjustment is On." : "Wash Sale Adjustment is Off.";
}

// A const pointer at namespace scope is private to its file by default; the extern declarations in
// the included header are what let other files use these four texts.
const char* const kReconInvalidBaselineText =
    "Quillmark will resolve Invalid Baseline Transactions.  There are Invalid Baseline Transactions that must be "
    "resolved before the Gain/Loss results are accurate.";
const char* const kReconInvalidBaselineCaption = "Quillmark: Invalid Baseline ";
const char* const kReconExpiredOptionsText =
    "There are Expired Options that must be resolved before the Gain/Loss results are accurate. Quillmark can "
    "automatically resolve Expired Options.";
const char* const kReconExpiredOptionsCaption = "Quillmark: Expired Options";

namespace {

using Sheet = CReconSchDPropDlg;
using Page = CPropReconSchDAcctsPage;

void NotifyAll(Sheet& s) {
  if (s.m_Seams.notifyAllPages) s.m_Seams.notifyAllPages();
}

// The criteria saved, the screen shown running the command.
void ShowScreen(Sheet& s, int screen, int command) {
  // The criteria are stored before the screen is asked for, so they are in place when its command
  // runs.
  s.AccountPage().SaveCriteria();
  s.NoteSteppedAside();
  if (s.m_Seams.showScreen) s.m_Seams.showScreen(screen, command);
}

// Page 1.
void Update1099(Sheet& s) {
  if (s.m_Seams.update1099 && s.m_Seams.update1099(s.AccountId()) == platform::kIdOk) s.RefreshWizard();
}
void ReconcileAllTypes(Sheet& s) {
  // The last argument asks for all security types; ReconcileSells passes false. The result is not
  // used, because the transaction dialog returns kIdCancel however it ends, so the refresh is
  // unconditional.
  if (s.m_Seams.reconcileTransactions) s.m_Seams.reconcileTransactions(s.AccountNumber(), s.From(), s.To(), true);
  s.RefreshWizard();
}
void SalesDetails(Sheet& s) { ShowScreen(s, Page::kTransactionsScreen, 32859); }

// Page 2.
void ReconcileBaseline(Sheet& s) {
  // Only for an account with invalid baseline transactions.
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  // An account without invalid baseline transactions is left without a question or a refresh.
  if (!finder || !finder->Contains(s.AccountNumber())) return;
  if (platform::PresentMessage(kReconInvalidBaselineText, kReconInvalidBaselineCaption,
                               platform::kMbOkCancel | platform::kMbIconInformation) != platform::kIdOk)
    return;
  if (!s.m_Seams.invalidBaseline) return;
  // The result is compared with 0 here, not with kIdOk as in Update1099.
  if (s.m_Seams.invalidBaseline(s.AccountNumber()) != 0) {
    NotifyAll(s);
    s.RefreshWizard();
  }
}
void ReconcileSells(Sheet& s) {
  if (s.m_Seams.reconcileTransactions) s.m_Seams.reconcileTransactions(s.AccountNumber(), s.From(), s.To(), false);
  s.RefreshWizard();
}
void ReconcileAccount(Sheet& s) {
  if (s.m_Seams.reconcileAccount) s.m_Seams.reconcileAccount(s.AccountNumber());
  s.RefreshWizard();
}

// Page 3.
void ShortSaleDetails(Sheet& s) {
  if (s.m_Seams.longShortDiscovery && s.m_Seams.longShortDiscovery(s.AccountId()) == platform::kIdOk) NotifyAll(s);
  s.RefreshWizard();
}

// Page 4.
void AutoExpire(Sheet& s) {
  if (s.AccountId().empty()) return;
  // The sequences are fixed and the pages told before the expiry question, so that change is made
  // known even when the user then cancels.
  if (s.m_Seams.fixSequences && s.m_Seams.fixSequences(s.AccountId())) NotifyAll(s);
  // The expiry is offered whenever an expired option is open in the range,
  // whether or not a sequence error was fixed.
  if (s.Summary().oldOptionsOpen &&
      platform::PresentMessage(kReconExpiredOptionsText, kReconExpiredOptionsCaption,
                               platform::kMbOkCancel | platform::kMbIconWarning) == platform::kIdOk &&
      s.m_Seams.autoExpire) {
    s.m_Seams.autoExpire();
    NotifyAll(s);
  }
  s.RefreshWizard();
}
void ReviewReminders(Sheet& s) {
  // Expired reminders are deleted before the transaction screen opens; the screen opens whether or
  // not there were any.
  if (s.m_Seams.deleteExpiredReminders && s.m_Seams.deleteExpiredReminders(s.AccountId())) {
    NotifyAll(s);
    s.RefreshWizard();
  }
  ShowScreen(s, Page::kTransactionsScreen, 32869);
}
void UnconfirmedDetails(Sheet& s) { ShowScreen(s, Page::kTransactionsScreen, 32862); }

// Page 5.
void CorporateActions(Sheet& s) {
  // The answer is kept because the review must be noted, and the pages told, before the refresh at
  // the end. The 4 passed to NoteReviewed is this page's own step index.
  const bool changed = s.m_Seams.corporateActions && s.m_Seams.corporateActions();
  // The account's corporate actions were looked at: a difference that stays
  // is the user's to accept.
  if (s.m_Seams.corporateActions) s.StatusPage().NoteReviewed(4);
  if (changed) NotifyAll(s);
  s.RefreshWizard();
}

// Page 6.
void UngroupedDetails(Sheet& s) { ShowScreen(s, Page::kGroupsScreen, 32857); }

// Page 7.
void ReportDetails(Sheet& s) { ShowScreen(s, Page::kReportsScreen, 32858); }
void ChangeWashSale(Sheet& s) {
  if (s.m_Seams.showPreferences) s.m_Seams.showPreferences(1);
  s.RefreshWizard();
}
void ExportToTaxSoftware(Sheet& s) {
  if (s.m_Seams.sendCommand) s.m_Seams.sendCommand(32782);
}

// The outer position is the step index. Ids are unique only within a step (1709 stands in steps 2,
// 4 and 5), so a lookup needs both. Row numbers count from 0 in ReconStepPageRows: row 8 of step 6
// is "Tax Report Screen Cost:", so a row inserted above it means renumbering here.
const std::vector<ReconStepButton> kButtons[CPropReconSchDStatusPage::kStepCount] = {
    {
        {1759, "Update", "Click to Update the Gross Proceeds.", 0, Update1099},
        {1767, "Show Details", "Click to View Details.", 1, SalesDetails},
        {1762, "Reconcile", "Click to start Transaction Reconciliation.", 4, ReconcileAllTypes},
    },
    {
        {1793, "Reconcile", "Click to Reconcile Baseline.", 0, ReconcileBaseline},
        {1794, "Reconcile", "Click to Reconcile Transactions.", 1, ReconcileSells},
        {1795, "Reconcile", "Click to Reconcile an Account.", 2, ReconcileAccount},
    },
    {
        {1709, "Show Details", "Click to view the Details.", -1, ShortSaleDetails},
    },
    {
        {1708, "Show Details", "Click to Auto Expire Old Option Contracts.", 0, AutoExpire},
        {1757, "Show Details", "Click to Review Reminders.", 1, ReviewReminders},
        {1758, "Show Details", "Click to view Details.", 2, UnconfirmedDetails},
    },
    {
        {1709, "Show Details", "Click to view the Details.", -1, CorporateActions},
    },
    {
        {1709, "Show Details", "Click to view the Details.", -1, UngroupedDetails},
    },
    {
        {1728, "Show Details", "Click to view Details.", 0, SalesDetails},
        {1803, "Show Details", "Click to view Details.", 1, ReportDetails},
        {1804, "Show Details", "Click to view Details.", 8, ReportDetails},
        {1710, "Change", "Click to Change the Wash Sale Preferences.", -1, ChangeWashSale},
        {1713, "Click Here", "Click to Export to Tax Software.", -1, ExportToTaxSoftware},
    },
};

}  // namespace

const std::vector<ReconStepButton>& ReconStepButtons(int step) {
  // Static, so that the reference returned for a step out of range stays valid after the call.
  static const std::vector<ReconStepButton> none;
  return step >= 0 && step < CPropReconSchDStatusPage::kStepCount ? kButtons[step] : none;
}

bool PressReconStepButton(CReconSchDPropDlg& sheet, int step, int id) {
  for (const ReconStepButton& button : ReconStepButtons(step))
    if (button.id == id) {
      sheet.BeginAction();
      button.press(sheet);
      sheet.EndAction();
      // True says the button exists and its handler ran, not that anything changed: a cancelled
      // dialog counts too.
      return true;
    }
  return false;
}

bool ReconShowsExportPrompt(const CReconSchDPropDlg& sheet) { return sheet.m_Step7Evaluated; }
