#pragma once

class CMainFrame;
class QMenu;
struct CommandState;

// The Edit, View, Tools and Help menus in their order, and the frame's own
// handlers of their commands that are not a plain dialog (those are the
// dialog-command table's, DialogCommands.h): an account added away from the
// Accounts screen, the Performance screen's watch list and position monitor,
// Find Transaction(s), the expiry of options, the removal of cancelled
// trades, the preferences sheet's pages and Helpful Advice.
namespace commandmenus {

enum CommandId : int {
  kCmdCorporateActions = 32802,
  kCmdRenameSymbol = 32852,
  kCmdJournalOut = 32805,
  kCmdMoveToAccount = 32818,
  kCmdMarkToMarket = 32803,
  kCmdWatchList = 32819,
  kCmdPositionMonitor = 32821,
  kCmdRiskProfiles = 32820,
  kCmdFindTransactions = 32876,
  kCmdShowFindView = 32877,
  kCmdConfirmCalculations = 32879,
  kCmdReconcileBaseline = 32875,
  kCmdReconcileTransactions = 32873,
  kCmdReconcileAccount = 32882,
  kCmdReconcileGainLoss = 32874,
  kCmdReconcileBestFit = 32919,
  kCmdManualExercise = 32801,
  kCmdAutomaticExercise = 32899,
  kCmdUndoExercise = 32883,
  kCmdExpireOptions = 32868,
  kCmdShowReminders = 32869,
  kCmdSmartTime = 32911,
  kCmdSequenceErrors = 32848,
  kCmdLongShortDiscovery = 32847,
  kCmdLotsFromFills = 32881,
  kCmdDuplicates = 32845,
  kCmdCancelledTrades = 32846,
  kCmdLockGroups = 32849,
  kCmdReportPreferences = 32825,
};

// The preferences sheet's pages that the commands open.
inline constexpr int kPageDuplicates = 5;
inline constexpr int kPageTaxReports = 6;
inline constexpr int kPageRiskProfile = 7;

// The question of the expiry of options when reminders are pending.
inline constexpr const char* kRemindersQuestion =
    "There are Exercise, Assign or Journal Out Reminders within this account that should be applied before the "
    "results will be accurate. Select \u201cOk\u201d to find and display the reminder events.";

// Fill the pop-ups (the frame's own actions already exist).
void FillEditMenu(CMainFrame& frame, QMenu* edit);
void FillViewMenu(CMainFrame& frame, QMenu* view);
void FillToolsMenu(CMainFrame& frame, QMenu* tools);
void FillHelpMenu(CMainFrame& frame, QMenu* help);

// The frame's handlers and rules of the commands above and of the
// dialog-command table; false for another id.
bool OnCommand(CMainFrame& frame, int id);
bool OnUpdateCommand(CMainFrame& frame, int id, CommandState& state);

// Opens the tips dialog (Help > Helpful Advice) in the mode: the current
// screen's advice, or the tip of the day on the Welcome screen.
void ShowHelpfulAdvice(CMainFrame& frame);

}  // namespace commandmenus
