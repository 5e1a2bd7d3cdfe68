#include "ui/shell/frame/DialogCommands.h"

#include <QApplication>
#include <map>

#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HSequenceFixer.h"
#include "model/transactions/HTradeCancelProcessor.h"
#include "platform/MessageBox.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "ui/shell/frame/CMainFrame.h"

namespace dialogcommands {
namespace {

constexpr int kMoveToAccountDone = 32832;

std::map<int, DialogRunner>& Runners() {
  static std::map<int, DialogRunner> runners;
  return runners;
}

Services DefaultServices() {
  Services s;
  // These follow a dialog or tool that stored its change: a failure of one
  // is told, and the grouping rebuilt on its next use.
  s.notifyAllPages = [] { FollowStoredRefresh(""); };
  s.applyPendingCorporateActions = [] {
    FollowStoredChange("", [] {
      if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ApplyPending();
    });
  };
  s.regroupIfDirty = [] {
    FollowStoredChange("", [] {
      if (HGroupManager* groups = GetGroupManager()) groups->RegroupIfDirty();
    });
  };
  // Whether the search went through, whatever it changed: the expiry that
  // follows it must not wait for a sequence error.
  s.fixSequences = [] {
    HSequenceFixer fixer;
    fixer.Run("");
    return fixer.Searched();
  };
  // The expiry refreshes the screens itself once it has stored the expiries.
  s.autoExpire = [] {
    bool expired = false;
    FollowStoredChange("", [&expired] { expired = HOptionEventProcessor().AutoExpire(); });
    return expired;
  };
  s.removeCancelledTrades = [] { return HTradeCancelProcessor().RemoveCanceledTradesWithProgress(); };
  return s;
}

int DialogIdOf(const DialogCommand& row) { return row.dialogOf ? row.dialogOf : row.id; }

// The wait cursor for as long as the follow-up runs.
class WaitCursor {
 public:
  WaitCursor() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
};

}  // namespace

const std::vector<DialogCommand>& Table() {
  using E = Enable;
  using F = FollowUp;
  static const std::vector<DialogCommand> table = {
      // Edit.
      {32802, E::kClient, F::kIfModified},        // Symbol(s) - Corporate Actions
      {32852, E::kClient, F::kNothing},           // Symbol(s) - Rename/Change Name
      {32805, E::kClient, F::kNothing},           // Transaction(s) - Journal Out
      {32818, E::kClient, F::kMovedTransactions}, // Transaction(s) - Move to Account
      {32803, E::kClient, F::kNothing},           // Mark to Market
      // Tools.
      {32879, E::kClient, F::kNothing},           // Confirm Amount Calculations
      {32875, E::kClient, F::kOnOk},              // Reconcile Baseline
      {32873, E::kClient, F::kNothing},           // Reconcile Transactions
      {32882, E::kClient, F::kNothing},           // Reconcile an Account
      {32874, E::kClient, F::kNothing},           // Reconcile Gain/Loss (the wizard)
      {32919, E::kAlways, F::kOnOk},              // Reconcile - Best Fit
      {32801, E::kClient, F::kNothing},           // Options - Manual Exercise/Assign Dialog
      {32899, E::kAlways, F::kNothing},           // Options - Automatic Exercise/Assign Dialog
      {32883, E::kClient, F::kOnOk},              // Options - Undo Exercise/Assign
      {32911, E::kClient, F::kOnOk},              // Smart Time
      {32848, E::kClient, F::kOnOk},              // Sequence Errors Discovery
      {32847, E::kClient, F::kOnOk},              // Long/Short Transaction Discovery
      {32881, E::kClient, F::kOnOk},              // Original Lot(s) from Fills Discovery
      {32849, E::kClient, F::kOnOk},              // Lock/Unlock Groups
      // The toolbar's Reconcile Gain/Loss and the Accounts screen's link.
      {32851, E::kClient, F::kNothing, 32874},
  };
  return table;
}

const DialogCommand* Find(int id) {
  for (const DialogCommand& row : Table())
    if (row.id == id) return &row;
  return nullptr;
}

void RegisterDialog(int id, DialogRunner runner) {
  if (runner)
    Runners()[id] = std::move(runner);
  else
    Runners().erase(id);
}

bool HasDialog(int id) {
  const DialogCommand* row = Find(id);
  return row && Runners().count(DialogIdOf(*row)) != 0;
}

bool RunDialog(int id, DialogOutcome& outcome) {
  const DialogCommand* row = Find(id);
  if (!row) return false;
  auto it = Runners().find(DialogIdOf(*row));
  if (it == Runners().end()) return false;
  // A copy: the dialog may register or remove runners meanwhile.
  DialogRunner runner = it->second;
  outcome = runner();
  return true;
}

bool OnDialogCommand(CMainFrame& frame, int id) {
  const DialogCommand* row = Find(id);
  if (!row || !HasDialog(id)) return false;
  if (row->enable == Enable::kClient && !HSession::Instance()->HasClient()) return false;
  DialogOutcome outcome;
  if (!RunDialog(id, outcome)) return false;
  const bool ok = outcome.result == platform::kIdOk;
  Services& services = FrameServices();
  switch (row->followUp) {
    case FollowUp::kNothing:
      break;
    case FollowUp::kOnOk:
      if (ok) services.notifyAllPages();
      break;
    case FollowUp::kIfModified:
      if (outcome.changed) services.notifyAllPages();
      break;
    case FollowUp::kMovedTransactions:
      if (ok || outcome.changed) {
        WaitCursor wait;
        services.applyPendingCorporateActions();
        services.regroupIfDirty();
        services.notifyAllPages();
      }
      if (auto* transactions = dynamic_cast<ICommandTarget*>(frame.GetView(CMainFrame::kTransactions)))
        transactions->OnCommand(kMoveToAccountDone);
      break;
  }
  return true;
}

bool OnUpdateDialogCommand(int id, CommandState& state) {
  const DialogCommand* row = Find(id);
  if (!row || !HasDialog(id)) return false;
  state.enabled = row->enable == Enable::kAlways || HSession::Instance()->HasClient();
  return true;
}

Services& FrameServices() {
  static Services services = DefaultServices();
  return services;
}

void ResetFrameServices() { FrameServices() = DefaultServices(); }

}  // namespace dialogcommands
