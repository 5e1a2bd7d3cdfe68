#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <QDialog>

#include "import/wizard/WizardPage.h"

class QWidget;

namespace qmui {

// The forms of the import, sync and price pages, each made for its page model.
using ImportFormFactory = std::function<std::unique_ptr<QDialog>(WizardPageModel& model, QWidget* parent)>;

// The factory of a page model's type; empty when no form shows that model.
ImportFormFactory FindImportForm(const std::type_info& modelType);
// The form of the page; null when there is none.
std::unique_ptr<QDialog> MakeImportForm(WizardPageModel& model, QWidget* parent);
// Registers every form of this folder with the Qt page host.
void RegisterImportForms();

// The forms, one per file.
std::unique_ptr<QDialog> MakeProfileChoiceForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeSeparatorForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeHeadingRangeForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeFirstRowRangeForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeEndRangeForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeDesignateColumnsForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeConfirmActionsForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeAdjustAmountForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeResolveSymbolsForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeImportTransForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeManageProfilesForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeOfxImportForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeSyncProgressForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeSyncPasswordForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeSyncSettingsForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakeSyncLogForm(WizardPageModel& model, QWidget* parent);
std::unique_ptr<QDialog> MakePriceUpdateForm(WizardPageModel& model, QWidget* parent);

}  // namespace qmui

namespace qmui {
// How the profile manager asks for its exchange file (save: the save
// dialog); unset, the desktop's file dialogs. Tests install their own.
std::function<std::string(bool save, const std::string& title, const std::string& suggested)>& ProfileFileChooser();
}  // namespace qmui

namespace qmui {
// Registers the forms with the page host and installs the import wizard as
// the runner the import entry hands delimited and QIF files to.
void InstallImportUi();
// Takes the import wizard runner away again.
void RemoveImportUi();
}  // namespace qmui
