/*
 * Runs the sync, price, rate and import profile commands while a client is open. The menu items
 * only route their ids to the frame. IsSyncCommand is the gate for both the handler and the enable
 * rule, so a new command needs an entry there as well as a case in OnSyncCommand.
 */
#include "ui/shell/frame/SyncMenu.h"

#include <QAction>
#include <QMenu>

#include "import/wizard/CManageImpProfileDlg.h"
#include "model/accounts/HSession.h"
#include "ui/dialogs/import/SyncCommands.h"
#include "ui/shell/frame/CMainFrame.h"

namespace syncmenu {
namespace {

bool IsSyncCommand(int id) {
  switch (id) {
    case kCmdSyncDownload:
    case kCmdSyncDateRange:
    case kCmdUpdatePrices:
    case kCmdUpdateRates:
    case kCmdSyncLoggingDialog:
    case kCmdPricesFromWeb:
    case kCmdRatesFromWeb:
    case kCmdProfileManager:
      return true;
    default:
      return false;
  }
}

}  // namespace

void AddSyncMenuItems(CMainFrame& frame, QMenu* sync) {
  auto add = [&](int id, const QString& text) {
    QAction* action = sync->addAction(text);
    action->setData(id);
    // The id is captured by value because the lambda outlives this call and its parameter.
    QObject::connect(action, &QAction::triggered, &frame, [&frame, id] { frame.RouteCommand(id); });
  };
  add(kCmdSyncDateRange, QObject::tr("Change Sync Date &Range"));
  sync->addSeparator();
  add(kCmdUpdatePrices, QObject::tr("Update &Market Prices"));
  add(kCmdUpdateRates, QObject::tr("Update &Currency Conversion Rates"));
}

bool OnSyncCommand(CMainFrame& frame, int id) {
  // Without a client the answer is false, the same as for a foreign id.
  if (!IsSyncCommand(id) || !HSession::Instance()->HasClient()) return false;
  switch (id) {
    case kCmdSyncDownload:
      // The Accounts screen is switched to before the download starts.
      frame.SwitchView(CMainFrame::kAccounts);
      qmui::RunSyncDownload();
      break;
    case kCmdSyncDateRange:
      qmui::RunChangeSyncDateRange();
      break;
    case kCmdUpdatePrices:
      // One function serves both updates: 0 is passed for market prices and 1 for currency rates.
      qmui::RunPriceUpdate(0);
      break;
    case kCmdUpdateRates:
      qmui::RunPriceUpdate(1);
      break;
    case kCmdSyncLoggingDialog:
      qmui::RunSyncLogging();
      break;
    case kCmdPricesFromWeb:
      qmui::UpdatePricesFromWeb();
      break;
    case kCmdRatesFromWeb:
      qmui::UpdateRatesFromWeb();
      break;
    case kCmdProfileManager: {
      CManageImpProfileDlg profiles;
      profiles.DoModal();
      break;
    }
  }
  // Whatever the command changed, every screen shows it.
  frame.RefreshAllScreens();
  return true;
}

bool OnUpdateSyncCommand(int id, CommandState& state) {
  if (!IsSyncCommand(id)) return false;
  // The id counts as handled even when the command ends up disabled.
  state.enabled = HSession::Instance()->HasClient();
  return true;
}

}  // namespace syncmenu
