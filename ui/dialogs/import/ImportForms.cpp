/*
 * Ties page models of the import, sync and price pages to the forms that show them, through one
 * table of model type and factory. FindImportForm searches the table, MakeImportForm builds a form
 * from what it finds, and RegisterImportForms hands the same rows to the page host.
 * InstallImportUi registers the forms and then sets the wizard runner, while RemoveImportUi clears
 * the runner alone and leaves the registrations in place.
 */
#include "ui/dialogs/import/ImportForms.h"

#include <utility>
#include <vector>

#include "import/ImportEntry.h"
#include "import/ofx/CImportOfxDlg.h"
#include "import/prices/PriceUpdateDlg.h"
#include "import/sync/CSyncLogDialog.h"
#include "import/sync/CSyncPasswordDlg.h"
#include "import/sync/SyncProgressDlg.h"
#include "import/sync/SyncSettingsDlg.h"
#include "import/wizard/CImportConfirmTransActionsDlg.h"
#include "import/wizard/CImportDataRangePages.h"
#include "import/wizard/CImportDesignateColumnsDlg.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "import/wizard/CImportSelectSeperatorDlg.h"
#include "import/wizard/CImportTransAdjustDlg.h"
#include "import/wizard/CImportTransDialog.h"
#include "import/wizard/CManageImpProfileDlg.h"
#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "ui/dialogs/QtPageHost.h"

namespace qmui {
namespace {

// A row must pair a factory with the very model type it casts to. MakeOfxImportForm, for one, uses
// an unchecked static_cast to CImportOfxDlg, so a wrong pair would still compile.
const std::vector<std::pair<const std::type_info*, ImportFormFactory>>& Forms() {
  static const std::vector<std::pair<const std::type_info*, ImportFormFactory>> forms = {
      {&typeid(CImportSelectProfileDlg), MakeProfileChoiceForm},
      {&typeid(CImportSelectSeperatorDlg), MakeSeparatorForm},
      {&typeid(CImportProfilePrecDlg), MakeHeadingRangeForm},
      {&typeid(CImportProfileSelRowDlg), MakeFirstRowRangeForm},
      {&typeid(CImportProfileEndDlg), MakeEndRangeForm},
      {&typeid(CImportDesignateColumnsDlg), MakeDesignateColumnsForm},
      {&typeid(CImportConfirmTransActionsDlg), MakeConfirmActionsForm},
      {&typeid(CImportTransAdjustDlg), MakeAdjustAmountForm},
      {&typeid(CResolveUndefSymbolsDlg), MakeResolveSymbolsForm},
      {&typeid(CImportTransDialog), MakeImportTransForm},
      {&typeid(CManageImpProfileDlg), MakeManageProfilesForm},
      {&typeid(CImportOfxDlg), MakeOfxImportForm},
      {&typeid(SyncProgressDlg), MakeSyncProgressForm},
      {&typeid(CSyncPasswordDlg), MakeSyncPasswordForm},
      {&typeid(SyncSettingsDlg), MakeSyncSettingsForm},
      {&typeid(CSyncLogDialog), MakeSyncLogForm},
      {&typeid(PriceUpdateDlg), MakePriceUpdateForm},
  };
  return forms;
}

}  // namespace

ImportFormFactory FindImportForm(const std::type_info& modelType) {
  // Compares the type_info objects by value, since one type may have several of them at different
  // addresses. The match is exact: a class derived from a listed model finds nothing.
  for (const auto& [type, factory] : Forms())
    if (*type == modelType) return factory;
  return {};
}

std::unique_ptr<QDialog> MakeImportForm(WizardPageModel& model, QWidget* parent) {
  // typeid on the reference gives the type of the object behind it, provided the class is
  // polymorphic.
  ImportFormFactory factory = FindImportForm(typeid(model));
  return factory ? factory(model, parent) : nullptr;
}

void RegisterImportForms() {
  for (const auto& [type, factory] : Forms()) RegisterPageForm(*type, factory);
}

void InstallImportUi() {
  RegisterImportForms();
  // Every run gets its own wizard, so no state carries over between files; any answer but
  // kAnswerOk counts as false.
  SetImportWizardRunner([](const std::string& path) {
    CImportTransDialog wizard;
    return wizard.Run(path) == kAnswerOk;
  });
}

void RemoveImportUi() { SetImportWizardRunner({}); }

}  // namespace qmui
