#pragma once
#include <functional>
#include <vector>

class CMainFrame;
struct CommandState;

// The frame's commands that open a dialog: one table of command id, enable
// rule and what follows the dialog. A dialog reaches its command by
// registering its runner under the id; until then the command is not handled
// and so disabled. The follow-ups (a refresh of every screen, the pending
// corporate actions and the regrouping) go through the frame's services, so
// tests record them.
namespace dialogcommands {

enum class Enable { kClient, kAlways };

enum class FollowUp {
  kNothing,
  // Every screen refreshed when the dialog ended with OK.
  kOnOk,
  // Every screen refreshed when the dialog says it changed something.
  kIfModified,
  // After OK, or after Cancel when something was moved anyway: the pending
  // corporate actions, the regrouping and the refresh; in every case the
  // Transactions screen is then told (command 32832).
  kMovedTransactions,
};

struct DialogCommand {
  int id;
  Enable enable;
  FollowUp followUp;
  // The id whose dialog runs (the toolbar's Reconcile Gain/Loss runs the
  // menu's wizard); 0 for the row's own.
  int dialogOf = 0;
};

// How a dialog ended: IDOK or IDCANCEL, and whether it changed or moved
// something (its modified or moved flag).
struct DialogOutcome {
  int result = 2;
  bool changed = false;
};
using DialogRunner = std::function<DialogOutcome()>;

// The rows, in the order of the menus.
const std::vector<DialogCommand>& Table();
// The row of the id; null when it has none.
const DialogCommand* Find(int id);

// Registers the dialog of a command id (a row's own id); an empty runner
// takes it away.
void RegisterDialog(int id, DialogRunner runner);
// Whether the command's dialog is registered (through its row's dialogOf).
bool HasDialog(int id);
// Runs the command's dialog alone, without the follow-up; false when it has
// none.
bool RunDialog(int id, DialogOutcome& outcome);

// The frame's link: runs the dialog and its follow-up; false for an id
// without a row or without a registered dialog, or without a client where
// the rule needs one.
bool OnDialogCommand(CMainFrame& frame, int id);
// The enable rule of a row whose dialog is registered; false otherwise.
bool OnUpdateDialogCommand(int id, CommandState& state);

// What the frame's commands call of the rest of the program. The defaults
// are the program's own; tests replace them to record the order.
struct Services {
  std::function<void()> notifyAllPages;
  std::function<void()> applyPendingCorporateActions;
  std::function<void()> regroupIfDirty;
  // The sequence-error fixer for every account; true when it ran through.
  std::function<bool()> fixSequences;
  // The automatic expiry of expired options.
  std::function<bool()> autoExpire;
  // The removal of cancelled trades with its progress window.
  std::function<bool()> removeCancelledTrades;
  // The preferences sheet on a page; empty while the program has none, and
  // the commands that open it are then disabled.
  std::function<void(int page)> showPreferences;
};
Services& FrameServices();
// Back to the program's own services (no preferences sheet).
void ResetFrameServices();

}  // namespace dialogcommands
