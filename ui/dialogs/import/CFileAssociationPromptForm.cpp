/*
 * Asks a yes-or-no question and passes the answers to the CFileAssociationPromptDlg it is built
 * on, which holds the settings; the form keeps no copy. The check box writes to the model on each
 * toggle, while Yes and No report once, just before the dialog closes.
 * RegisterFileAssociationPromptForm ties the form to the model's type and has to run before the
 * page host can build it.
 */
#include "ui/dialogs/import/CFileAssociationPromptForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "import/FileAssociation.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CFileAssociationPromptForm::CFileAssociationPromptForm(CFileAssociationPromptDlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* text = new QLabel(Q(CFileAssociationPromptDlg::kExplanation), this);
  text->setWordWrap(true);
  SetDialogId(text, 1298);
  top->addWidget(text);
  m_DontAsk = new QCheckBox(tr("&Don't ask me again."), this);
  SetDialogId(m_DontAsk, CFileAssociationPromptDlg::kIdDontAsk);
  // Set before toggled is connected below, so showing the stored value does not write it back to
  // the model.
  m_DontAsk->setChecked(m.DontAskAgain());
  top->addWidget(m_DontAsk);
  auto* note = new QLabel(Q(CFileAssociationPromptDlg::kLaterNote), this);
  note->setWordWrap(true);
  top->addWidget(note);
  auto* buttons = new QHBoxLayout;
  auto* yes = new QPushButton(tr("&Yes"), this);
  SetDialogId(yes, 1);
  yes->setDefault(true);
  auto* no = new QPushButton(tr("&No"), this);
  SetDialogId(no, 2);
  // No does not become the default button when it gets the focus, so Yes stays the default.
  no->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(yes);
  buttons->addWidget(no);
  top->addLayout(buttons);
  setMinimumWidth(fontMetrics().averageCharWidth() * 60);
  setTabOrder(m_DontAsk, yes);
  setTabOrder(yes, no);

  connect(m_DontAsk, &QCheckBox::toggled, this, [this](bool checked) { m.SetDontAskAgain(checked); });
  connect(yes, &QPushButton::clicked, this, [this] {
    m.OnYes();
    done(QDialog::Accepted);
  });
  // Goes through the virtual reject() below, so OnNo has a single call site.
  connect(no, &QPushButton::clicked, this, [this] { reject(); });
  yes->setFocus();
}

void CFileAssociationPromptForm::reject() {
  // No, Escape and the close box alike.
  m.OnNo();
  GDialog::reject();
}

void CFileAssociationPromptForm::InitToolTips() {
  // The ids are those given with SetDialogId in the constructor: 1 is Yes, 2 is No.
  m_ToolTips.SetToolTip(CFileAssociationPromptDlg::kIdDontAsk, "Select to disable association checking on QIF import.");
  m_ToolTips.SetToolTip(1, "Click to save settings.");
  m_ToolTips.SetToolTip(2, "Click to process without association.");
}

namespace qmui {
void RegisterFileAssociationPromptForm() {
  RegisterPageForm(typeid(CFileAssociationPromptDlg), [](WizardPageModel& model, QWidget* parent) {
    // The cast is unchecked and relies on the typeid registered here matching the model passed in.
    return std::unique_ptr<QDialog>(
        new CFileAssociationPromptForm(static_cast<CFileAssociationPromptDlg&>(model), parent));
  });
}
}  // namespace qmui
