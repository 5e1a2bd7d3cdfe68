// "Import Options": the account a broker's file goes into, and whether it is
// imported automatically or through the import wizard.
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "import/ImportEntry.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Passes each choice to the model as it is made, so OK has nothing to collect from the widgets.
// The model is held by reference and must outlive the form.
class ImportOptionsForm : public ImportPageForm {
 public:
  ImportOptionsForm(HImportOptionsPage& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select Account To Import Into:"), this));
    m_Accounts = new QListWidget(this);
    for (const auto& [id, name] : m.Accounts()) m_Accounts->addItem(Q(name));
    layout->addWidget(m_Accounts, 1);
    auto* type = new QGroupBox(tr("Select Import Type:"), this);
    auto* rows = new QVBoxLayout(type);
    auto* automatic = new QRadioButton(tr("&Automatic Import"), type);
    auto* manual = new QRadioButton(tr("&Manual Import"), type);
    rows->addWidget(automatic);
    rows->addWidget(manual);
    (m.IsAutomaticImport() ? automatic : manual)->setChecked(true);
    layout->addWidget(type);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // MakeButton runs AfterAction after the model's OnOk, so the window closes only if the model
    // ended the page.
    QPushButton* ok = MakeButton(tr("OK"), 1, [this] { m.OnOk(); });
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(tr("Cancel"), 2, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);
    // Connected after the list is filled but before the preselection below, so the preselected
    // account also reaches the model through SelectAccountName.
    connect(m_Accounts, &QListWidget::currentTextChanged, this,
            [this](const QString& name) { m.SelectAccountName(S(name)); });
    // One connection covers both buttons: they exclude each other within the group, so choosing
    // Manual switches Automatic off and sends false.
    connect(automatic, &QRadioButton::toggled, this, [this](bool on) { m.SetAutomaticImport(on); });
    const std::vector<std::string> chosen = m.ChosenNames();
    // Only the first chosen name is preselected. A name that matches no entry exactly is passed
    // over, and nothing is selected here.
    if (!chosen.empty()) {
      const auto found = m_Accounts->findItems(Q(chosen.front()), Qt::MatchExactly);
      if (!found.isEmpty()) m_Accounts->setCurrentItem(found.front());
    }
    m_Accounts->setFocus();
  }

 private:
  HImportOptionsPage& m;
  QListWidget* m_Accounts;
};

}  // namespace

// The cast is unchecked; the caller must pass an HImportOptionsPage.
std::unique_ptr<QDialog> MakeImportOptionsForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ImportOptionsForm>(static_cast<HImportOptionsPage&>(model), parent);
}

}  // namespace qmui
