#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/HDateTime.h"
#include "platform/WizardPage.h"
#include "screens/status_summary/HStatusSummary.h"

class CPropReconSchDAcctsPage;
class CPropReconSchDStatusPage;

// "Reconcile Gain/Loss": the wizard that checks one account's gains and
// losses for a range against the broker's 1099 totals and the program's own
// screens. The sheet holds the totals and the texts that both pages and the
// step pages show; the pages never compute totals themselves.
//
// There is never more than one wizard: while a sheet exists, Current() is it.
class CReconSchDPropDlg : public WizardPageModel {
 public:
  static const char* const kCaption;       // "Reconcile Gain/Loss"
  static const char* const kPageCaption;   // "Reconcile Gain/Loss Summary"
  static const char* const kProgressText;  // "QM is working..."
  static constexpr int kValueCount = 20;

  // The display values by index.
  enum Value {
    kStatusText = 0,
    kUser1099Sales = 1,
    kSalesAll = 4,           // a: every sell of the range
    kCalculated1099 = 5,     // a - g
    kDifference1099 = 6,     // a - g - user 1099 sales
    kAdjustments = 7,        // g
    kTransScreenSales = 8,   // a
    kTaxReportSales = 9,     // b
    kTaxReportCost = 10,
    kTaxReportGain = 11,
    kClosedLongSales = 12,          // c
    kClosedPriorShortSales = 13,    // d
    kClosedCurrentShortSales = 14,  // e
    kOpenCurrentShortSales = 15,    // f
    kDifferenceInSells = 16,        // a - (b - d + f + g)
    kOldOptionCount = 17,
    kReminderCount = 18,
    kUnconfirmedCount = 19,
  };

  // The wizard's commands to the main window and the tools its steps open.
  // Empty functions do nothing (an empty tool is not opened). A new sheet
  // holds the program's own tools (ProgramTools); the shell adds the main
  // window's links, tests put fakes in.
  struct Seams {
    // A command id sent to the main window (32861 printing the status
    // summary, 32782 the export to tax software).
    std::function<void(int)> sendCommand;
    // The main window switched to a screen (CPropReconSchDAcctsPage's
    // DetailScreen), which then runs the command (32853 to 32898).
    std::function<void(int screen, int command)> showScreen;
    // The preferences sheet on a page (1: wash sales).
    std::function<void(int page)> showPreferences;
    // Every screen told to refresh.
    std::function<void()> notifyAllPages;
    // The user-provided 1099 sales totals of the account; the end code.
    std::function<int(const std::string& acctId)> update1099;
    // "Reconcile Transactions" preset with the account and range; allTypes
    // sets the security-type group to All Types, else the dialog keeps its
    // own.
    std::function<int(int acct, const HDateTime& from, const HDateTime& to, bool allTypes)> reconcileTransactions;
    // The invalid baseline transactions of the account; the end code.
    std::function<int(int acct)> invalidBaseline;
    // The missing position discovery fixed on the account.
    std::function<int(int acct)> reconcileAccount;
    // The long/short discovery searching the account at once; the end code.
    std::function<int(const std::string& acctId)> longShortDiscovery;
    // The sequence errors of the account found and fixed; true when a trade
    // changed.
    std::function<bool(const std::string& acctId)> fixSequences;
    // The automatic exercise/assign/expire dialog.
    std::function<int()> autoExpire;
    // The expired Journal Out reminders of the account deleted; true when
    // some were.
    std::function<bool(const std::string& acctId)> deleteExpiredReminders;
    // The corporate actions dialog; true when it changed something.
    std::function<bool()> corporateActions;
  };
  // The program's own tools (the dialogs' models through the page host).
  static Seams ProgramTools();

  CReconSchDPropDlg();
  ~CReconSchDPropDlg() override;
  CReconSchDPropDlg(const CReconSchDPropDlg&) = delete;
  CReconSchDPropDlg& operator=(const CReconSchDPropDlg&) = delete;

  // The wizard that exists, or null.
  static CReconSchDPropDlg* Current();

  std::string Caption() const override { return kCaption; }

  // Fills the summary and the user 1099 sales of the account and range; the
  // result is that of the account's 1099 totals query of group 1. Without an
  // account nothing is computed and false is returned.
  bool LoadTotals();
  // LoadTotals as a job behind the progress window ("QM is working...").
  bool LoadTotalsWithProgress();
  // Recomputes the account's baseline flags and display values 1 to 19.
  void BuildDisplayValues();
  // The account page's refresh, then the steps' (after anything that can
  // change the totals).
  void RefreshWizard();
  // A detail was shown on one of the main window's screens: the wizard
  // stays open beside it while the user works on the rows shown there.
  void NoteSteppedAside() { m_steppedAside = true; }
  bool HasSteppedAside() const { return m_steppedAside; }
  // The user came back to the wizard. After a detail the totals and the
  // steps are recomputed from the data (the rows may have changed meanwhile)
  // and true is answered; otherwise nothing happens.
  bool OnComeBack();
  // The stored data changed (the screens were told to refresh, whoever made
  // the change: a detail's screen, a menu of the main window, another
  // dialog). Once started with an account, the wizard recomputes its totals
  // and steps at once and tells its window (m_Shown). While one of its own
  // actions runs, the recompute waits for the action's end.
  void OnDataChanged();
  // One of the wizard's own actions (a button of a page) runs: a change it
  // causes is followed by one recompute when it ends, unless the action
  // refreshed the wizard itself meanwhile.
  void BeginAction();
  void EndAction();
  // Called after the wizard recomputed itself on a change made elsewhere,
  // so that its window shows it.
  std::function<void()> m_Shown;

  // The sheet's start: loads the totals under the progress window, refreshes
  // both pages and marks the sheet initialised; Continue and Print are on
  // only with an account.
  void OnInitDialog();
  // Shows the wizard through the page host; IDOK after Finish.
  int DoModal() { return RunPage(); }
  // Print: the range's status summary (the current selection from 00:00:00
  // of the from day to 23:59:59 of the to day, command 32861).
  void OnPrintSummary();
  // Finish on the status page once every step is done.
  void EndWithOk() { EndPage(kAnswerOk); }

  // The account chosen (its id as text; empty for none). An id below 1 sets
  // the user 1099 sales to 0.
  void SetAccountId(const std::string& acctId);
  const std::string& AccountId() const { return m_acctId; }
  int AccountNumber() const;
  void SetRange(const HDateTime& from, const HDateTime& to);
  const HDateTime& From() const { return m_from; }
  const HDateTime& To() const { return m_to; }

  const HStatusSummary& Summary() const { return m_summary; }
  // Tests and the bench set a summary directly.
  void SetSummary(const HStatusSummary& summary) { m_summary = summary; }
  double User1099Sales() const { return m_user1099Sales; }
  void SetUser1099Sales(double total) { m_user1099Sales = total; }

  const std::string& Value(int index) const { return m_values.at(static_cast<size_t>(index)); }
  void SetValue(int index, const std::string& text) { m_values.at(static_cast<size_t>(index)) = text; }
  const std::array<std::string, kValueCount>& Values() const { return m_values; }

  bool Initialised() const { return m_initialised; }
  bool m_Step7Evaluated = false;
  bool m_NoMissingPositions = false;
  bool m_NoInvalidBaseline = false;
  bool m_1099Reconciled = false;

  // The wizard's buttons as shown.
  bool m_ContinueEnabled = false;
  bool m_PrintEnabled = false;
  bool m_BackEnabled = false;
  bool m_CloseEnabled = true;
  std::string m_ContinueCaption = "Continue>";

  CPropReconSchDStatusPage& StatusPage() { return *m_statusPage; }
  CPropReconSchDAcctsPage& AccountPage() { return *m_accountPage; }

  Seams m_Seams;

 private:
  std::unique_ptr<CPropReconSchDStatusPage> m_statusPage;
  std::unique_ptr<CPropReconSchDAcctsPage> m_accountPage;
  // While a job runs, a come-back or a change told to the wizard waits for
  // the job's end (one recompute for all of them); true when it was kept.
  bool KeptForAfterJob();

  bool m_initialised = false;
  bool m_steppedAside = false;
  bool m_refreshKept = false;
  // What a recompute kept for after a job finds the wizard through; gone
  // with the wizard.
  std::shared_ptr<CReconSchDPropDlg*> m_self = std::make_shared<CReconSchDPropDlg*>(this);
  int m_listener = 0;
  int m_actions = 0;
  bool m_changedInAction = false;
  unsigned m_refreshes = 0;
  unsigned m_refreshesAtAction = 0;
  double m_user1099Sales = 0.0;
  HDateTime m_from;
  HDateTime m_to;
  std::string m_acctId;
  HStatusSummary m_summary;
  std::array<std::string, kValueCount> m_values;
};
