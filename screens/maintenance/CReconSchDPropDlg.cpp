/*
 * Holds the state that the pages of the Reconcile Gain/Loss wizard share and decides when it is
 * recomputed. LoadTotals fills the summary from the chosen account and range, BuildDisplayValues
 * turns it into texts, and RefreshWizard brings both pages up to date. Changes to the stored data
 * arrive through a listener and pass three gates: a running job postpones the recompute, an action
 * of the wizard collects changes until it ends, and a change during a recompute causes another
 * round. The counters and flags behind these gates depend on each other, so they must be changed
 * together.
 */
#include "screens/maintenance/CReconSchDPropDlg.h"

#include <cstdlib>

#include "core/EnumTypes.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/LongShortDiscovery.h"
#include "platform/ProgressJob.h"
#include "screens/framework/HPage.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"

const char* const CReconSchDPropDlg::kCaption = "Reconcile Gain/Loss";
const char* const CReconSchDPropDlg::kPageCaption = "Reconcile Gain/Loss Summary";
const char* const CReconSchDPropDlg::kProgressText = "QM is working...";

namespace {

// Set by the first sheet and cleared only by that same sheet, so a further one created meanwhile
// neither replaces nor clears it.
CReconSchDPropDlg* g_current = nullptr;

// The screens' decimals: the preference as the screens read it.
int ScreensPrecision() {
  // A value of 0 or more in the global wins over the stored preference. Without preferences, or
  // with a negative one, 2 decimals are used.
  if (g_nScreensPrecision >= 0) return g_nScreensPrecision;
  HSession* session = HSession::Instance();
  CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  const int n = prefs ? prefs->GetInt(ClientPrefScreensPrecision) : 2;
  return n < 0 ? 2 : n;
}

// The whole days of the range: from at 00:00:00, to at 23:59:59.
HDateTime DayStartOf(const HDateTime& d) { return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 0, 0, 0); }
HDateTime DayEndOf(const HDateTime& d) { return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 23, 59, 59); }

}  // namespace

// The pages receive the sheet while members declared after them, such as m_values and m_summary,
// are not yet constructed, so their constructors must not use those. InitSteps therefore runs in
// the body, and the listener is added last, when the object is complete.
CReconSchDPropDlg::CReconSchDPropDlg()
    : m_Seams(ProgramTools()),
      m_statusPage(std::make_unique<CPropReconSchDStatusPage>(*this)),
      m_accountPage(std::make_unique<CPropReconSchDAcctsPage>(*this)) {
  if (!g_current) g_current = this;
  m_statusPage->InitSteps();
  m_listener = AddScreensRefreshListener([this] { OnDataChanged(); });
}

CReconSchDPropDlg::~CReconSchDPropDlg() {
  // Removed first, because the listener holds a plain pointer to this sheet.
  RemoveScreensRefreshListener(m_listener);
  if (g_current == this) {
    g_current = nullptr;
    // The selection that Print handed over ends with the wizard.
    if (HSelectionManager* selections = HSelectionManager::Instance()) selections->SetCurrentSelection(nullptr);
  }
}

CReconSchDPropDlg* CReconSchDPropDlg::Current() { return g_current; }

// Empty or non-numeric text gives 0, which the callers treat like no account.
int CReconSchDPropDlg::AccountNumber() const {
  if (m_acctId.empty()) return 0;
  return std::atoi(m_acctId.c_str());
}

void CReconSchDPropDlg::SetAccountId(const std::string& acctId) {
  m_acctId = acctId;
  if (AccountNumber() < 1) m_user1099Sales = 0.0;
}

// Only stores the range; the summary still describes the earlier one until LoadTotals runs.
void CReconSchDPropDlg::SetRange(const HDateTime& from, const HDateTime& to) {
  m_from = from;
  m_to = to;
}

bool CReconSchDPropDlg::LoadTotals() {
  if (m_acctId.empty()) return false;
  // Copies are handed over, so the chosen range stays as it is whatever the computation does with
  // its arguments.
  HDateTime from = m_from, to = m_to;
  m_summary = ComputeStatusSummary(m_acctId, from, to);
  // Reset before the query, so a failed read leaves 0 and not the total of the account shown
  // before. For an id below 1 the summary is filled all the same, although false is returned.
  m_user1099Sales = 0.0;
  if (AccountNumber() < 1) return false;
  Acct1099Table table;
  double total = 0.0;
  if (table.SumSalesTotal(m_acctId, true, total)) m_user1099Sales = total;
  double sales = 0.0, buys = 0.0;
  bool grossProceeds = false, totalPurchases = false;
  // Only the success of this query matters; the amounts and flags it fills are not used.
  return table.GetTotals(m_acctId, 1, sales, buys, grossProceeds, totalPurchases);
}

bool CReconSchDPropDlg::LoadTotalsWithProgress() {
  bool loaded = false;
  // The job itself always reports true; the answer of LoadTotals travels through the captured
  // local instead.
  platform::RunWithProgress(kProgressText, [&](const platform::ProgressReport& report) {
    report.SetStatusText(kProgressText);
    loaded = LoadTotals();
    report.SetStatusText("Process finished.");
    report.SetPercent(100);
    return true;
  });
  return loaded;
}

void CReconSchDPropDlg::BuildDisplayValues() {
  const int n = ScreensPrecision();
  const int acct = AccountNumber();
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  // Without a finder the account counts as having no invalid baseline transactions.
  m_NoInvalidBaseline = !(finder && finder->Contains(acct));
  m_NoMissingPositions = !HasBaselineEntries(acct);

  auto text = [n](double v) { return FormatAmount(RoundTo(v, n), n, false); };
  // The parts are rounded before they are combined, so the differences agree with the figures
  // shown. With a 1000, b 900, d 100, f 150 and g 50, the difference in sells is 1000 - (900 - 100
  // + 150 + 50) = 0. With user 1099 sales of 940, the calculated 1099 is 950 and its difference
  // 10.
  const double a = RoundTo(m_summary.salesTotal, n);
  const double b = RoundTo(m_summary.taxReportSales, n);
  const double c = RoundTo(m_summary.closedLongSales, n);
  const double d = RoundTo(m_summary.closedPriorShortSales, n);
  const double e = RoundTo(m_summary.closedCurrentShortSales, n);
  const double f = RoundTo(m_summary.openCurrentShortSales, n);
  const double g = RoundTo(m_summary.salesAdjustments, n);

  m_values[kUser1099Sales] = text(m_user1099Sales);
  m_values[kSalesAll] = text(a);
  m_values[kCalculated1099] = text(a - g);
  m_values[kDifference1099] = text(a - g - m_user1099Sales);
  m_values[kAdjustments] = text(g);
  m_values[kTransScreenSales] = text(a);
  m_values[kTaxReportSales] = text(b);
  m_values[kTaxReportCost] = text(m_summary.taxReportCost);
  m_values[kTaxReportGain] = text(m_summary.taxReportGain);
  m_values[kClosedLongSales] = text(c);
  m_values[kClosedPriorShortSales] = text(d);
  m_values[kClosedCurrentShortSales] = text(e);
  m_values[kOpenCurrentShortSales] = text(f);
  m_values[kDifferenceInSells] = text(a - (b - d + f + g));
  m_values[kOldOptionCount] = IntToStr(m_summary.oldOptionCount, false);
  m_values[kReminderCount] = IntToStr(m_summary.reminderCount, false);
  m_values[kUnconfirmedCount] = IntToStr(m_summary.unconfirmedCount, false);
}

void CReconSchDPropDlg::RefreshWizard() {
  // Counted so that EndAction can tell whether an action already refreshed the wizard.
  ++m_refreshes;
  m_accountPage->Refresh();
  m_statusPage->RefreshSteps();
}

bool CReconSchDPropDlg::KeptForAfterJob() {
  if (!platform::IsJobRunning()) return false;
  // One callback is enough for everything that arrives during the job, so later calls only report
  // that the refresh is kept.
  if (m_refreshKept) return true;
  m_refreshKept = true;
  // The wizard can be destroyed before the job ends; the weak pointer then fails to lock and the
  // callback does nothing.
  std::weak_ptr<CReconSchDPropDlg*> self = m_self;
  platform::RunWhenNoJob([self] {
    const std::shared_ptr<CReconSchDPropDlg*> alive = self.lock();
    if (!alive) return;
    CReconSchDPropDlg& sheet = **alive;
    // Cleared before the refresh, so that OnDataChanged can register a new callback if another job
    // is running by then.
    sheet.m_refreshKept = false;
    if (sheet.HasEnded()) return;
    sheet.m_steppedAside = false;
    if (!sheet.m_initialised) return;
    // OnDataChanged returns at once without an account, so that case is refreshed directly below.
    if (!sheet.m_acctId.empty()) {
      sheet.OnDataChanged();
      return;
    }
    sheet.RefreshWizard();
    if (sheet.m_Shown) sheet.m_Shown();
  });
  return true;
}

bool CReconSchDPropDlg::OnComeBack() {
  if (!m_steppedAside || !m_initialised) return false;
  // The window can be activated while a job runs (its progress window lets
  // the activation through when it closes or opens): the totals would load
  // inside that job. They load once it has ended.
  if (KeptForAfterJob()) return false;
  m_steppedAside = false;
  RefreshWizard();
  return true;
}

void CReconSchDPropDlg::OnDataChanged() {
  if (!m_initialised || m_acctId.empty() || HasEnded()) return;
  // Told while a job runs (a refresh of the screens made on this thread
  // inside the job's loop): the recompute follows once the job has ended.
  if (m_actions == 0 && KeptForAfterJob()) return;
  // The change is only noted here; EndAction or the loop below, whichever raised m_actions, acts
  // on it.
  if (m_actions > 0) {
    m_changedInAction = true;
    return;
  }
  // A change told while the totals load (the progress window lets events
  // through) is followed by one more load.
  do {
    m_changedInAction = false;
    // Raised during the refresh so that a change told meanwhile lands in the branch above and sets
    // the flag, instead of starting a nested recompute. The loop then runs once more.
    ++m_actions;
    RefreshWizard();
    --m_actions;
  } while (m_changedInAction);
  // On the account page Continue stays on with an account; on the status
  // page the step shown decides.
  if (!m_statusPage->IsActive()) m_ContinueEnabled = true;
  if (m_Shown) m_Shown();
}

void CReconSchDPropDlg::BeginAction() {
  // Actions can nest; only the outermost one clears the flag and notes the refresh count.
  if (m_actions++ == 0) {
    m_changedInAction = false;
    m_refreshesAtAction = m_refreshes;
  }
}

void CReconSchDPropDlg::EndAction() {
  // Ignores a call without a matching BeginAction and waits for the outermost end.
  if (m_actions == 0 || --m_actions > 0) return;
  if (!m_changedInAction) return;
  m_changedInAction = false;
  // With the count at 4 when the action began, 5 means it refreshed the wizard itself and nothing
  // more is needed; still 4 means the noted change has to be recomputed now.
  if (m_refreshes != m_refreshesAtAction) return;
  OnDataChanged();
}

void CReconSchDPropDlg::OnInitDialog() {
  m_ContinueCaption = "Continue>";
  // The totals come first, since both pages are filled from them.
  LoadTotalsWithProgress();
  m_accountPage->FillRows();
  m_statusPage->RefreshSteps();
  // Set only after loading, so changes told during the first load are ignored by OnDataChanged.
  m_initialised = true;
  m_ContinueEnabled = !m_acctId.empty();
  m_PrintEnabled = !m_acctId.empty();
}

void CReconSchDPropDlg::OnPrintSummary() {
  auto selection = std::make_unique<HSelectionRecord>();
  selection->m_From = HDateTimeToOleDate(DayStartOf(m_from).GetValue());
  selection->m_To = HDateTimeToOleDate(DayEndOf(m_to).GetValue());
  selection->m_AcctId = AccountNumber();
  // The selection is handed over before the command is sent, so that it is in place when the
  // command is handled. The manager owns it from here, and the destructor of the current sheet
  // clears it.
  if (HSelectionManager* selections = HSelectionManager::Instance())
    selections->SetCurrentSelection(std::move(selection));
  if (m_Seams.sendCommand) m_Seams.sendCommand(32861);
}
