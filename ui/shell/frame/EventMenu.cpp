/*
 * Runs the Journal Out and Mark to Market dialogs, both from their menu commands and through
 * callbacks that other screens call. The menu handler needs an open client and creates a fresh
 * dialog for each command. The callbacks return the dialog's result to the screen that called, so
 * they work only once InstallEventDialogs has filled them in.
 */
#include "ui/shell/frame/EventMenu.h"

#include "model/accounts/HSession.h"
#include "core/TextConv.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "performance/PerfEditDialogs.h"
#include "platform/MessageBox.h"
#include "screens/EditDialogs.h"
#include "screens/edit/CJournalOutDlg.h"
#include "screens/edit/CMarkToMarketDlg.h"
#include "ui/dialogs/edit/CJournalOutForm.h"
#include "ui/dialogs/edit/CMarkToMarketForm.h"
#include "ui/shell/frame/CMainFrame.h"

namespace eventmenu {

bool OnEventCommand(CMainFrame&, int id) {
  if (id != kCmdJournalOut && id != kCmdMarkToMarket) return false;
  if (!HSession::Instance()->HasClient()) return false;
  if (id == kCmdJournalOut) {
    CJournalOutDlg dialog;
    // The result is dropped and no refresh is made here.
    dialog.DoModal();
  } else {
    CMarkToMarketDlg dialog;
    dialog.DoModal();
  }
  return true;
}

bool OnUpdateEventCommand(int id, CommandState& state) {
  if (id != kCmdJournalOut && id != kCmdMarkToMarket) return false;
  state.enabled = HSession::Instance()->HasClient();
  return true;
}

void InstallEventDialogs() {
  qmui::RegisterJournalOutForm();
  qmui::RegisterMarkToMarketForm();
  PerformanceEditDialogs().journalOut = [] {
    CJournalOutDlg dialog;
    return dialog.DoModal();
  };
  // The Transactions screen's editing: the event of a Journal Out trade, a
  // trade to journal out, a reminder.
  EditDialogSet& dialogs = EditDialogs();
  // The caller knows only the trade's id, so the trade is loaded first to give the dialog its
  // action and symbol name.
  dialogs.journalOutForJournalEvent = [](const std::string& transId) {
    HTransDAO store;
    TransRecord trade;
    // A trade that cannot be loaded looks like a cancelled dialog to the caller. The cast gives
    // both returns the type int, as a lambda with a deduced return type requires.
    if (!store.GetTransaction(transId, trade)) return static_cast<int>(platform::kIdCancel);
    CJournalOutDlg dialog;
    return dialog.DoModalForEventTrade(transId, StrToInt(trade.Get(TransColumnAction)),
                                       trade.Get(TransColumnSymName));
  };
  // Here the caller supplies the symbol, so no lookup is needed.
  dialogs.journalOutForTransaction = [](const std::string& transId, const std::string& symbol) {
    CJournalOutDlg dialog;
    return dialog.DoModalForTrade(transId, symbol);
  };
  dialogs.journalOutForReminder = [](const std::string& symbol, double quantity, PackedTime date) {
    CJournalOutDlg dialog;
    return dialog.DoModalForReminder(symbol, quantity, date);
  };
}

void RemoveEventDialogs() {
  EditDialogSet& dialogs = EditDialogs();
  dialogs.journalOut = nullptr;
  dialogs.journalOutForJournalEvent = nullptr;
  dialogs.journalOutForTransaction = nullptr;
  dialogs.journalOutForReminder = nullptr;
}

}  // namespace eventmenu
