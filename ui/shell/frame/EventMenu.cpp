#include "ui/shell/frame/EventMenu.h"

#include <QAction>
#include <QMenu>

#include "model/accounts/HSession.h"
#include "performance/PerfEditDialogs.h"
#include "screens/edit/CJournalOutDlg.h"
#include "screens/edit/CMarkToMarketDlg.h"
#include "ui/dialogs/edit/CJournalOutForm.h"
#include "ui/dialogs/edit/CMarkToMarketForm.h"
#include "ui/shell/frame/CMainFrame.h"

namespace eventmenu {

void AddEventMenuItems(CMainFrame& frame, QMenu* edit) {
  const struct {
    int id;
    const char* text;
  } items[] = {{kCmdJournalOut, "Transaction(s) - &Journal Out"}, {kCmdMarkToMarket, "&Mark to Market"}};
  for (const auto& item : items) {
    if (item.id == kCmdMarkToMarket) edit->addSeparator();
    QAction* action = edit->addAction(QObject::tr(item.text));
    action->setData(item.id);
    const int id = item.id;
    QObject::connect(action, &QAction::triggered, &frame, [&frame, id] { frame.RouteCommand(id); });
  }
}

bool OnEventCommand(CMainFrame&, int id) {
  if (id != kCmdJournalOut && id != kCmdMarkToMarket) return false;
  if (!HSession::Instance()->HasClient()) return false;
  if (id == kCmdJournalOut) {
    CJournalOutDlg dialog;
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
}

void RemoveEventDialogs() { PerformanceEditDialogs().journalOut = nullptr; }

}  // namespace eventmenu
