/*
 * Adds the trade sequence item to the Edit menu and fills two entries of EditDialogs(), through
 * which a transaction is modified and a trade's sequence is adjusted. InstallTransactionEditing
 * sets both entries and RemoveTransactionEditing clears them.
 */
#include "ui/shell/frame/TransEditMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "screens/EditDialogs.h"
#include "screens/transactions/TransEditing.h"
#include "ui/shell/frame/CMainFrame.h"
#include "platform/MessageBox.h"
#include "ui/transactions/CAdjustTimeDlg.h"
#include "ui/transactions/CTransView.h"

namespace transeditmenu {

void AddTransEditMenuItems(CMainFrame& frame, QMenu* edit) {
  QAction* action = edit->addAction(QObject::tr("Adjust Trades # Se&quence..."));
  action->setData(static_cast<int>(kCmdAdjustSequence));
  QObject::connect(action, &QAction::triggered, &frame, [&frame] { frame.RouteCommand(kCmdAdjustSequence); });
}

bool OnUpdateTransEditCommand(int id, CommandState& state) {
  if (id != kCmdAdjustSequence) return false;
  state.enabled = false;
  return true;
}

void InstallTransactionEditing(CMainFrame& frame) {
  // The entry can outlive the frame. The QPointer turns null when the frame is destroyed, and the
  // entry then answers false.
  QPointer<CMainFrame> guarded(&frame);
  EditDialogs().modifyTransaction = [guarded](const std::string& transId, const std::string& actionText,
                                              const std::string& symbol, double quantity, PackedTime tradeDate) {
    if (!guarded) return false;
    // The Transactions view when it was built; its rules otherwise (the view
    // is made when first shown, and the screens are not switched).
    if (auto* view = dynamic_cast<CTransView*>(guarded->GetView(CMainFrame::kTransactions)))
      return view->EditTransaction(transId, actionText, symbol, quantity, tradeDate);
    // Reached when the cast finds no CTransView; a temporary editor then does the same edit with
    // the same arguments.
    HTransEditor editor;
    return editor.EditTransaction(transId, actionText, symbol, quantity, tradeDate);
  };
  EditDialogs().adjustSequence = [](int position, bool& up) {
    CAdjustTimeDlg dialog;
    dialog.SetPositionState(position);
    // Any result but Accepted becomes kIdCancel. The direction is written in both cases, so it
    // means a choice only when the answer is kIdOk.
    const int answer = dialog.exec() == QDialog::Accepted ? platform::kIdOk : platform::kIdCancel;
    up = dialog.IsUp();
    return answer;
  };
}

void RemoveTransactionEditing() {
  EditDialogs().modifyTransaction = nullptr;
  EditDialogs().adjustSequence = nullptr;
}

}  // namespace transeditmenu
