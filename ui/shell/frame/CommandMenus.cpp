/*
 * Builds four of the frame's menus and carries out the commands that the dialog table does not
 * take. Menu items send their id through the frame's RouteCommand. OnCommand offers an id first to
 * the dialog table, then to Helpful Advice, and only with an open client to its own switch, while
 * OnUpdateCommand applies matching conditions to enable the item. A handler that needs a second
 * step on another screen switches to it and posts a further command, which runs after the current
 * one has returned.
 */
#include "ui/shell/frame/CommandMenus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "core/AppState.h"
#include "core/Messages.h"
#include "model/accounts/HSession.h"
#include "model/transactions/HTransDAO.h"
#include "platform/MessageBox.h"
#include "screens/accounts/HAccountDialog.h"
#include "ui/shell/app/HTipDialog.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogCommands.h"
#include "ui/shell/frame/ScreenSelection.h"
#include "ui/shell/frame/SymbolMenu.h"

namespace commandmenus {
namespace {

// The frame's action of the id with the menu's text, or a new item that
// sends the id along the frame's route.
QAction* Item(CMainFrame& frame, QMenu* menu, int id, const char* text) {
  // An action the frame already owns is shared, not copied, so the new text shows wherever else
  // that action appears.
  if (QAction* action = frame.Action(id)) {
    action->setText(QObject::tr(text));
    menu->addAction(action);
    return action;
  }
  QAction* action = menu->addAction(QObject::tr(text));
  action->setData(id);
  // The frame is also the connection's context object, so Qt drops the connection when the frame
  // is destroyed and the captured reference is not used after that.
  QObject::connect(action, &QAction::triggered, &frame, [&frame, id] { frame.RouteCommand(id); });
  return action;
}

bool HasClient() { return HSession::Instance()->HasClient(); }

// Hands a command to the frame once the current one has ended, as a posted
// command message does.
void PostCommand(CMainFrame& frame, int id) {
  QPointer<CMainFrame> target(&frame);
  // A zero timer fires only once control is back in the event loop. The id and the guarded pointer
  // are captured by value because this function has returned by then.
  QTimer::singleShot(0, &frame, [target, id] {
    if (target) target->RouteCommand(id);
  });
}

// Null when the view does not exist or does not implement ICommandTarget; callers must test the
// result.
ICommandTarget* ScreenTarget(CMainFrame& frame, int viewId) {
  return dynamic_cast<ICommandTarget*>(frame.GetView(viewId));
}

// Maps a command to its preferences page, for example kCmdDuplicates to page 5. The -1 means that
// the id opens no page, and both OnCommand and OnUpdateCommand rely on it to turn unknown ids
// away.
int PreferencesPage(int id) {
  switch (id) {
    case kCmdRiskProfiles:
      return kPageRiskProfile;
    case kCmdDuplicates:
      return kPageDuplicates;
    case kCmdReportPreferences:
      return kPageTaxReports;
    default:
      return -1;
  }
}

// Expire options: expired journal-out reminders go first; pending
// reminders are offered for review; otherwise (or on Cancel) the sequences
// are put right and the expired options expire.
void ExpireOptions(CMainFrame& frame) {
  dialogcommands::Services& services = dialogcommands::FrameServices();
  HTransDAO dao;
  // The screens are refreshed here only when the deletion reports true, before any question covers
  // them.
  if (dao.DeleteExpiredJournalOutReminders("")) services.notifyAllPages();
  int reminders = 0;
  // The question appears only when the count succeeded and is above zero. A failed count is
  // treated like no reminders, and the expiry goes on.
  if (dao.CountByActions(reminders, "", false) && reminders > 0 &&
      ShowMessage(kRemindersQuestion, platform::kMbOkCancel | platform::kMbIconWarning) == platform::kIdOk) {
    // The criteria are widened to all accounts before the switch, so they are already in place
    // when the Transactions screen comes up and the posted command looks for reminders.
    StoreCriteria([](HReportCriteria& criteria) {
      criteria.m_AccountId = "-1";
      criteria.m_AccountName = "All";
    });
    frame.SwitchView(CMainFrame::kTransactions);
    PostCommand(frame, kCmdShowReminders);
    // Nothing expires on this path; the user has to give the command again after dealing with the
    // reminders.
    return;
  }
  // The default service returns true when the search went through, even if it corrected nothing.
  // On false the options are left unexpired.
  if (services.fixSequences()) {
    // The screens show the corrected sequences before the expiry starts, and are refreshed again
    // after it.
    services.notifyAllPages();
    services.autoExpire();
    services.notifyAllPages();
  }
}

}  // namespace

void FillEditMenu(CMainFrame& frame, QMenu* edit) {
  Item(frame, edit, CMainFrame::kCmdDelete, "&Delete");
  edit->addSeparator();
  Item(frame, edit, CMainFrame::kCmdAddAccount, "&Account(s) - Add");
  edit->addSeparator();
  symbolmenu::AddSymbolMenuItems(frame, edit);
  Item(frame, edit, kCmdCorporateActions, "Symbol(s) - &Corporate Actions");
  Item(frame, edit, kCmdRenameSymbol, "Symbol(s) - &Rename/Change Name");
  edit->addSeparator();
  Item(frame, edit, CMainFrame::kCmdAddTransaction, "&Transaction(s) - Add/Modify");
  Item(frame, edit, kCmdJournalOut, "Transaction(s) - &Journal Out");
  Item(frame, edit, kCmdMoveToAccount, "Transaction(s) - &Move to Account");
  edit->addSeparator();
  // The letter after the ampersand is the keyboard mnemonic. Here it is k, since M already belongs
  // to Move to Account.
  Item(frame, edit, kCmdMarkToMarket, "Mar&k to Market");
  edit->addSeparator();
  Item(frame, edit, kCmdWatchList, "&Watch List - Add/Modify");
  Item(frame, edit, kCmdPositionMonitor, "&Position Monitor - Add/Modify");
  Item(frame, edit, kCmdRiskProfiles, "Risk Pro&file(s) - Add/Modify");
}

void FillViewMenu(CMainFrame& frame, QMenu* view) {
  Item(frame, view, CMainFrame::kCmdPreferences, "Pr&operties");
  view->addSeparator();
  // The order of the rows is the order of the items in the menu.
  const std::pair<int, const char*> screens[] = {
      {CMainFrame::kCmdViewAccounts, "&Accounts"},      {CMainFrame::kCmdViewTransactions, "&Transactions"},
      {CMainFrame::kCmdViewPerformance, "&Performance"}, {CMainFrame::kCmdViewGroups, "&Groups"},
      {CMainFrame::kCmdViewReports, "Tax &Reports"},    {CMainFrame::kCmdViewResearch, "R&esearch"}};
  for (const auto& [id, text] : screens) Item(frame, view, id, text);
  view->addSeparator();
  Item(frame, view, CMainFrame::kCmdForward, "For&ward");
  Item(frame, view, CMainFrame::kCmdBack, "&Back");
  Item(frame, view, CMainFrame::kCmdHome, "&Home");
  Item(frame, view, CMainFrame::kCmdRefresh, "Re&fresh");
  Item(frame, view, CMainFrame::kCmdStop, "&Stop");
  view->addSeparator();
  Item(frame, view, CMainFrame::kCmdTransactionsAllDates, "Transactions of All &Dates");
  view->addSeparator();
  Item(frame, view, CMainFrame::kCmdViewToolbar, "Too&lbar");
  Item(frame, view, CMainFrame::kCmdViewStatusBar, "Stat&us Bar");
}

// The eighteen items each have a mnemonic letter of their own, so a new item needs one that is
// still free.
void FillToolsMenu(CMainFrame& frame, QMenu* tools) {
  Item(frame, tools, kCmdFindTransactions, "&Find Transaction(s)");
  Item(frame, tools, kCmdConfirmCalculations, "&Confirm Amount Calculations");
  tools->addSeparator();
  Item(frame, tools, kCmdReconcileBaseline, "Reconcile &Baseline");
  Item(frame, tools, kCmdReconcileTransactions, "Reconcile &Transactions");
  Item(frame, tools, kCmdReconcileAccount, "Reconcile an &Account");
  Item(frame, tools, kCmdReconcileGainLoss, "Reconcile &Gain/Loss");
  Item(frame, tools, kCmdReconcileBestFit, "Reconcile - Best F&it");
  tools->addSeparator();
  Item(frame, tools, kCmdManualExercise, "&Options - Manual Exercise/Assign Dialog");
  Item(frame, tools, kCmdAutomaticExercise, "Options - A&utomatic Exercise/Assign Dialog");
  Item(frame, tools, kCmdUndoExercise, "Options - Un&do Exercise/Assign");
  Item(frame, tools, kCmdExpireOptions, "Options - E&xpire Options");
  tools->addSeparator();
  Item(frame, tools, kCmdSmartTime, "S&mart Time");
  Item(frame, tools, kCmdSequenceErrors, "Se&quence Errors Discovery");
  Item(frame, tools, kCmdLongShortDiscovery, "&Long/Short Transaction Discovery");
  tools->addSeparator();
  Item(frame, tools, kCmdLotsFromFills, "Original Lot(s) from Fills Disco&very");
  Item(frame, tools, kCmdDuplicates, "Du&plicate Transaction - Discovery");
  Item(frame, tools, kCmdCancelledTrades, "Cancelled Transaction - &Removal");
  tools->addSeparator();
  Item(frame, tools, kCmdLockGroups, "Loc&k/Unlock Groups");
}

void FillHelpMenu(CMainFrame& frame, QMenu* help) {
  Item(frame, help, CMainFrame::kCmdHelpContents, "&Contents");
  Item(frame, help, CMainFrame::kCmdOnlineHelp, "&Online Help");
  help->addSeparator();
  Item(frame, help, CMainFrame::kCmdHelpfulAdvice, "&Helpful Advice");
  help->addSeparator();
  Item(frame, help, CMainFrame::kCmdAbout, "&About Quillmark");
}

void ShowHelpfulAdvice(CMainFrame& frame) {
  HTipDialog tips(frame.GetCurrentViewId(), frame.Settings());
  tips.DoModal();
}

// True means that the command is dealt with, even if a dialog was cancelled or nothing had to be
// done; false lets the caller treat it as not handled.
bool OnCommand(CMainFrame& frame, int id) {
  // An id whose dialog is not registered comes back false and falls through. Journal Out, 32805,
  // would then reach the default case, get page -1 and end as not handled.
  if (dialogcommands::OnDialogCommand(frame, id)) return true;
  // Handled ahead of the client test, so the advice can be opened with no client.
  if (id == CMainFrame::kCmdHelpfulAdvice) {
    ShowHelpfulAdvice(frame);
    return true;
  }
  if (!HasClient()) return false;
  switch (id) {
    case CMainFrame::kCmdAddAccount: {
      // The Accounts screen adds its own (it takes the command first).
      if (frame.GetCurrentViewId() == CMainFrame::kAccounts) return true;
      HAccountDialog account;
      // When Init fails the dialog is not shown, yet the command still counts as handled.
      if (account.Init()) account.DoModal();
      return true;
    }
    case kCmdWatchList:
    case kCmdPositionMonitor: {
      ICommandTarget* performance = ScreenTarget(frame, CMainFrame::kPerformance);
      // False when the Performance screen is missing or turns the command down itself.
      return performance && performance->OnCommand(id);
    }
    case kCmdFindTransactions:
      // Tested before switching, so the shown screen stays as it is when there is no Transactions
      // screen.
      if (!frame.HasScreen(CMainFrame::kTransactions)) return false;
      frame.SwitchView(CMainFrame::kTransactions);
      // Posted rather than called, so that the switch and this command are finished before the
      // find view is asked for.
      PostCommand(frame, kCmdShowFindView);
      return true;
    case kCmdExpireOptions:
      ExpireOptions(frame);
      return true;
    case kCmdCancelledTrades: {
      // Qt stacks override cursors, so each set needs its restore. The qApp test allows for
      // running without an application object.
      if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
      dialogcommands::FrameServices().removeCancelledTrades();
      if (qApp) QApplication::restoreOverrideCursor();
      return true;
    }
    default: {
      const int page = PreferencesPage(id);
      auto& show = dialogcommands::FrameServices().showPreferences;
      // The preferences service is empty by default, and calling an empty std::function throws, so
      // it is tested first.
      if (page < 0 || !show) return false;
      show(page);
      return true;
    }
  }
}

// Keep these conditions in step with OnCommand, or an item could be enabled with no effect. On
// false the state is left untouched.
bool OnUpdateCommand(CMainFrame& frame, int id, CommandState& state) {
  if (dialogcommands::OnUpdateDialogCommand(id, state)) return true;
  switch (id) {
    case CMainFrame::kCmdHelpfulAdvice:
      state.enabled = true;
      return true;
    case CMainFrame::kCmdAddAccount:
    case kCmdExpireOptions:
    case kCmdCancelledTrades:
      state.enabled = HasClient();
      return true;
    case kCmdWatchList:
    case kCmdPositionMonitor: {
      // The Performance screen's own rule decides, wherever the command is
      // given.
      ICommandTarget* performance = ScreenTarget(frame, CMainFrame::kPerformance);
      // The screen writes its answer into a separate state. The item is enabled only if the screen
      // both handles the id and enables it, and the short-circuit keeps a null screen from being
      // called.
      CommandState own;
      state.enabled = HasClient() && performance && performance->OnUpdateCommand(id, own) && own.enabled;
      return true;
    }
    case kCmdFindTransactions:
      state.enabled = HasClient() && frame.HasScreen(CMainFrame::kTransactions);
      return true;
    default:
      // The same two tests as in OnCommand's default case: an id without a page, or no preferences
      // sheet, is not handled here.
      if (PreferencesPage(id) < 0 || !dialogcommands::FrameServices().showPreferences) return false;
      state.enabled = HasClient();
      return true;
  }
}

}  // namespace commandmenus
