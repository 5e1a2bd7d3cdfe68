// Page 1a of the import wizard: use a stored profile (with or without
// editing it) or start a new one.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "import/wizard/CImportSelectProfileDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GEditListCtrlBase.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Shows the model's profile state in widgets and hands what the user does back to the model. The
// signal handlers report a change and then call AfterAction(); Refresh() copies the other way,
// from the model to the widgets, with their signals blocked so that it does not set off the
// handlers. Which button is on, what is enabled and what the name field holds are decided by the
// model. The help text and the preview are filled once in the constructor, and Refresh() leaves
// them alone.
class ProfileChoiceForm : public ImportPageForm {
 public:
  ProfileChoiceForm(CImportSelectProfileDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SupportLinkRow(this));
    auto* group = new QGroupBox(tr("Select a Profile:"), this);
    auto* grid = new QVBoxLayout(group);
    auto* useRow = new QHBoxLayout;
    m_Use = new QRadioButton(tr("Use this Profile:"), group);
    SetDialogId(m_Use, 1532);
    useRow->addWidget(m_Use);
    auto* open = new QLabel(QStringLiteral("("), group);
    SetDialogId(open, 1204);
    useRow->addWidget(open);
    // "&&" is drawn as one ampersand, so the row reads "(", the box, "& edit)".
    m_Edit = new QCheckBox(QStringLiteral("&& edit)"), group);
    SetDialogId(m_Edit, 1530);
    useRow->addWidget(m_Edit);
    useRow->addStretch(1);
    grid->addLayout(useRow);
    m_List = new QTreeWidget(group);
    m_List->setRootIsDecorated(false);
    m_List->setHeaderLabels({tr("Profile Name"), tr("Created"), tr("Last Used")});
    m_List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SetDialogId(m_List, 1696);
    grid->addWidget(m_List);
    auto* newRow = new QHBoxLayout;
    m_New = new QRadioButton(tr("New Profile:"), group);
    SetDialogId(m_New, 1533);
    newRow->addWidget(m_New);
    m_Name = new QLineEdit(group);
    SetDialogId(m_Name, 1164);
    newRow->addWidget(m_Name, 1);
    grid->addLayout(newRow);
    layout->addWidget(group);
    m_Help = MakeLabel(m.HelpText(), 1480);
    layout->addWidget(m_Help);
    layout->addWidget(new QLabel(tr("Preview of data:"), this));
    m_Preview = new GEditListCtrlBase(this);
    SetDialogId(m_Preview, 1577);
    m_Preview->SetLines(m.PreviewLines());
    layout->addWidget(m_Preview, 1);
    // "Back" is there but has no action on this page.
    layout->addLayout(WizardButtons([] {}, [this] { m.OnContinue(); }));
    Button(1488)->setEnabled(false);

    // The two radio buttons share a parent and exclude each other, so one click emits toggled from
    // both. Only the one that goes on reports to the model.
    connect(m_Use, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnUseProfile();
      AfterAction();
    });
    connect(m_New, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnNewProfile();
      AfterAction();
    });
    connect(m_Edit, &QCheckBox::toggled, this, [this](bool on) {
      m.OnEditCheck(on);
      AfterAction();
    });
    connect(m_List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (item) m.OnSelectRow(m_List->indexOfTopLevelItem(item));
      AfterAction();
    });
    // The signal brings the whole text, not the key, so one '\b' goes out for each character the
    // model holds, then the new text: with "abc" held and "abcd" in the field, three '\b' and
    // "abcd".
    connect(m_Name, &QLineEdit::textEdited, this, [this](const QString& text) {
      // The model's name filter decides what the field keeps.
      m.TypeName(std::string(m.NameText().size(), '\b') + S(text));
      AfterAction();
    });
    // Items keep the order of ListRows(), because an item's index is used as the model's row
    // number; sorting the tree would break that.
    for (const auto& row : m.ListRows())
      m_List->addTopLevelItem(new QTreeWidgetItem({Q(row.name), Q(row.created), Q(row.lastUsed)}));
    Refresh();
    (m.NewChecked() ? static_cast<QWidget*>(m_Name) : m_List)->setFocus();
  }

 protected:
  void Refresh() override {
    const QSignalBlocker b1(m_Use), b2(m_New), b3(m_Edit), b4(m_List), b5(m_Name);
    // Qt ignores setChecked(false) on the checked button of an exclusive pair. A change to "New
    // Profile" therefore takes effect at the setChecked(true) on m_New below, which also clears
    // this one.
    m_Use->setChecked(m.UseChecked());
    m_Use->setEnabled(m.UseEnabled());
    m_New->setChecked(m.NewChecked());
    m_Edit->setChecked(m.EditChecked());
    m_Edit->setEnabled(m.EditEnabled());
    m_List->setEnabled(m.ListEnabled());
    if (m.SelectedRow() >= 0) m_List->setCurrentItem(m_List->topLevelItem(m.SelectedRow()));
    m_Name->setEnabled(m.NameEnabled());
    // setText() moves the cursor to the end, so the field is rewritten only when the model holds
    // something else than what was typed.
    if (S(m_Name->text()) != m.NameText()) m_Name->setText(Q(m.NameText()));
  }

 private:
  CImportSelectProfileDlg& m;
  QRadioButton* m_Use;
  QRadioButton* m_New;
  QCheckBox* m_Edit;
  QTreeWidget* m_List;
  QLineEdit* m_Name;
  QLabel* m_Help;
  GEditListCtrlBase* m_Preview;
};

}  // namespace

// The cast is not checked at run time: the model must really be a CImportSelectProfileDlg.
std::unique_ptr<QDialog> MakeProfileChoiceForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ProfileChoiceForm>(static_cast<CImportSelectProfileDlg&>(model), parent);
}

}  // namespace qmui
