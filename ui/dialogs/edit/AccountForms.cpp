/*
 * Connects the account page models to their forms in the page host's table. Two models share
 * CAccountSelectionDlg, whose constructor is chosen by the model type.
 */
#include "ui/dialogs/edit/AccountForms.h"

#include <QDialog>
#include <memory>

#include "import/ImportEntry.h"
#include "screens/accounts/HAccountDialog.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/CAccountSelectionDlg.h"
#include "ui/dialogs/edit/CAddAccountDlg.h"
#include "ui/dialogs/edit/CPrintLabelsDlg.h"

namespace qmui {

namespace {
// The static_cast holds because the page host looks factories up by the model's exact dynamic
// type, so this one receives a Model.
template <typename Model, typename Form>
void Register() {
  RegisterPageForm(typeid(Model), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new Form(static_cast<Model&>(model), parent));
  });
}
}  // namespace

void RegisterAccountForms() {
  Register<HAccountDialog, CAddAccountDlg>();
  Register<HAccountSelection, CAccountSelectionDlg>();
  Register<HImportOptionsPage, CAccountSelectionDlg>();
  Register<HPrintLabelsDialog, CPrintLabelsDlg>();
}

}  // namespace qmui
