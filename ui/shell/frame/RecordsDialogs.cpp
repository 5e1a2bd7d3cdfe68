#include "ui/shell/frame/RecordsDialogs.h"

#include "screens/edit/CDuplicateTransDlg.h"
#include "screens/preferences/HPropDuplicatePage.h"
#include "ui/dialogs/edit/CArchiveDataForm.h"
#include "ui/dialogs/edit/CDuplicateTransForm.h"
#include "ui/dialogs/edit/CExportFileForm.h"

namespace recordsdialogs {

void InstallRecordsDialogs() {
  qmui::RegisterExportFileForm();
  qmui::RegisterArchiveDataForm();
  // The Duplicates page's Update and Hide (and so Tools > Duplicate
  // Transaction - Discovery, which opens that page).
  qmui::RegisterDuplicateTransForm();
  DuplicateFinder() = [](bool& found) {
    CDuplicateTransDlg dialog;
    const int result = dialog.DoModal();
    found = dialog.DuplicatesFound();
    return result;
  };
}

void RemoveRecordsDialogs() { DuplicateFinder() = nullptr; }

}  // namespace recordsdialogs
