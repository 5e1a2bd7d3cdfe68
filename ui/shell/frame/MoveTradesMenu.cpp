#include "ui/shell/frame/MoveTradesMenu.h"

#include "screens/maintenance/CRenameSymbolDlg.h"
#include "screens/maintenance/CTransferAcctDlg.h"
#include "screens/maintenance/CUndoEventDlg.h"
#include "ui/dialogs/maintenance/CRenameSymbolForm.h"
#include "ui/dialogs/maintenance/CTransferAcctForm.h"
#include "ui/dialogs/maintenance/CUndoEventForm.h"
#include "ui/shell/frame/DialogCommands.h"

namespace movetradesmenu {

void InstallMoveTradesDialogs() {
  qmui::RegisterRenameSymbolForm();
  dialogcommands::RegisterDialog(kCmdRenameSymbol, [] {
    CRenameSymbolDlg dialog;
    return dialogcommands::DialogOutcome{dialog.DoModal(), false};
  });
  // The frame reads the moved flag: the corporate actions, the regrouping
  // and the refresh follow OK or a move.
  qmui::RegisterTransferAcctForm();
  dialogcommands::RegisterDialog(kCmdMoveToAccount, [] {
    CTransferAcctDlg dialog;
    const int result = dialog.DoModal();
    return dialogcommands::DialogOutcome{result, dialog.Transferred()};
  });
  // Every screen is refreshed after OK.
  qmui::RegisterUndoEventForm();
  dialogcommands::RegisterDialog(kCmdUndoOptionEvents, [] {
    CUndoEventDlg dialog;
    return dialogcommands::DialogOutcome{dialog.DoModal(), false};
  });
}

void RemoveMoveTradesDialogs() {
  for (int id : {kCmdRenameSymbol, kCmdMoveToAccount, kCmdUndoOptionEvents})
    dialogcommands::RegisterDialog(id, {});
}

}  // namespace movetradesmenu
