// Page 2 of the import wizard: the field separator of a delimited file.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "import/wizard/CImportSelectSeperatorDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Lets the user take the separator from a list or type one character, and leaves the choice itself
// with the model. The handlers pass each change on and then call AfterAction(); Refresh() sets the
// buttons, the list and the entry from the model while their signals are blocked. The sample of
// the data is loaded once and is not touched by Refresh().
class SeparatorForm : public ImportPageForm {
 public:
  SeparatorForm(CImportSelectSeperatorDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SupportLinkRow(this));
    auto* group = new QGroupBox(tr("Select Continue (or read and edit if needed):"), this);
    auto* grid = new QGridLayout(group);
    m_Field = new QRadioButton(tr("Field Seperator:"), group);
    SetDialogId(m_Field, 1468);
    m_List = new QComboBox(group);
    // The first entry added to an empty combo box becomes current and emits a change. The entries
    // go in before the signal is connected, so this does not overwrite the model's choice.
    for (const std::string& entry : m.ListEntries()) m_List->addItem(Q(entry));
    m_Other = new QRadioButton(tr("Other:"), group);
    SetDialogId(m_Other, 1469);
    m_OtherText = new QLineEdit(group);
    m_OtherText->setMaxLength(1);
    grid->addWidget(m_Field, 0, 0);
    grid->addWidget(m_List, 0, 1);
    grid->addWidget(m_Other, 1, 0);
    grid->addWidget(m_OtherText, 1, 1);
    grid->addWidget(new QLabel(tr("Imported Data:"), group), 2, 0, 1, 2);
    auto* preview = new QPlainTextEdit(group);
    preview->setReadOnly(true);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview->setPlainText(Q(m.m_PreviewText));
    preview->setTabChangesFocus(true);
    grid->addWidget(preview, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    layout->addWidget(group, 1);
    layout->addLayout(WizardButtons([this] { m.OnBack(); }, [this] { m.OnContinue(); }));

    // A switch between the two buttons emits toggled from both; the one that goes off tells the
    // model nothing.
    connect(m_Field, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnFieldSeparator();
      AfterAction();
    });
    connect(m_Other, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnOther();
      AfterAction();
    });
    connect(m_List, &QComboBox::currentTextChanged, this, [this](const QString& text) {
      m.ChooseListEntry(S(text));
      AfterAction();
    });
    connect(m_OtherText, &QLineEdit::textEdited, this, [this](const QString& text) {
      m.SetOtherText(S(text));
      AfterAction();
    });
    // The widgets hold no model state until this first call, and the focus below is set after it
    // because a disabled widget cannot take it.
    Refresh();
    (m.FieldChecked() ? static_cast<QWidget*>(m_Field) : m_Other)->setFocus();
  }

 protected:
  void Refresh() override {
    const QSignalBlocker b1(m_Field), b2(m_Other), b3(m_List), b4(m_OtherText);
    m_Field->setChecked(m.FieldChecked());
    m_Other->setChecked(m.OtherChecked());
    m_List->setEnabled(m.ListEnabled());
    // findText() returns -1 for a choice that is not in the list, which leaves the combo box with
    // nothing selected.
    m_List->setCurrentIndex(m_List->findText(Q(m.ListChoice())));
    m_OtherText->setEnabled(m.OtherEnabled());
    // Rewriting an equal text would needlessly move the cursor.
    if (S(m_OtherText->text()) != m.OtherText()) m_OtherText->setText(Q(m.OtherText()));
  }

 private:
  CImportSelectSeperatorDlg& m;
  QRadioButton* m_Field;
  QRadioButton* m_Other;
  QComboBox* m_List;
  QLineEdit* m_OtherText;
};

}  // namespace

// The model must be a CImportSelectSeperatorDlg; the cast takes this on trust.
std::unique_ptr<QDialog> MakeSeparatorForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<SeparatorForm>(static_cast<CImportSelectSeperatorDlg&>(model), parent);
}

}  // namespace qmui
