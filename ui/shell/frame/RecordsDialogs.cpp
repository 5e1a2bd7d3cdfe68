#include "ui/shell/frame/RecordsDialogs.h"

#include "ui/dialogs/edit/CExportFileForm.h"

namespace recordsdialogs {

void InstallRecordsDialogs() {
  qmui::RegisterExportFileForm();
}

void RemoveRecordsDialogs() {}

}  // namespace recordsdialogs
