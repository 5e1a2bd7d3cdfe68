#include "ui/shell/frame/MoveTradesMenu.h"

#include "screens/maintenance/CRenameSymbolDlg.h"
#include "ui/dialogs/maintenance/CRenameSymbolForm.h"
#include "ui/shell/frame/DialogCommands.h"

namespace movetradesmenu {

void InstallMoveTradesDialogs() {
  qmui::RegisterRenameSymbolForm();
  dialogcommands::RegisterDialog(kCmdRenameSymbol, [] {
    CRenameSymbolDlg dialog;
    return dialogcommands::DialogOutcome{dialog.DoModal(), false};
  });
}

void RemoveMoveTradesDialogs() {
  for (int id : {kCmdRenameSymbol, kCmdMoveToAccount, kCmdUndoOptionEvents})
    dialogcommands::RegisterDialog(id, {});
}

}  // namespace movetradesmenu
