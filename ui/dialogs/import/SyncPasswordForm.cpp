// "Sync Password Change Request": a new password for each account whose
// server asked for one. Entries are password fields; nothing is shown.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "import/sync/CSyncPasswordDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Collects a new password per account: the user picks a line, types the password twice and presses
// "Set Password". Each keystroke goes to the model, which decides when that button and OK are
// enabled. Refresh() then brings the lines, the caption and both entries in step with the model,
// with the signals of the list and the entries blocked. The model is initialised before its lines
// are read and before any list or entry signal is connected.
class SyncPasswordForm : public ImportPageForm {
 public:
  SyncPasswordForm(CSyncPasswordDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    auto* layout = new QVBoxLayout(this);
    auto* lines = new QGroupBox(tr("New Passwords:"), this);
    auto* linesLayout = new QVBoxLayout(lines);
    m_List = new QTreeWidget(lines);
    SetDialogId(m_List, 1256);
    m_List->setRootIsDecorated(false);
    m_List->setHeaderLabels({tr("Account"), tr("New Password")});
    m_List->header()->setSectionResizeMode(QHeaderView::Stretch);
    linesLayout->addWidget(m_List);
    layout->addWidget(lines, 1);
    m_Account = new QGroupBox(tr("Account:"), this);
    SetDialogId(m_Account, 1258);
    auto* grid = new QGridLayout(m_Account);
    m_New = new QLineEdit(m_Account);
    m_Confirm = new QLineEdit(m_Account);
    // Both entries get the same length limit; with different ones a long password could be cut in
    // one entry and never match the other.
    for (QLineEdit* entry : {m_New, m_Confirm}) {
      entry->setEchoMode(QLineEdit::Password);
      entry->setMaxLength(static_cast<int>(CSyncPasswordDlg::kMaxEntry));
    }
    SetDialogId(m_New, 1254);
    SetDialogId(m_Confirm, 1255);
    grid->addWidget(new QLabel(tr("Enter New Password:"), m_Account), 0, 0);
    grid->addWidget(m_New, 0, 1);
    grid->addWidget(new QLabel(tr("Confirm Password:"), m_Account), 1, 0);
    grid->addWidget(m_Confirm, 1, 1);
    m_Set = MakeButton(tr("Set Password"), 1257, [this] { m.OnSetPassword(); });
    grid->addWidget(m_Set, 2, 1, Qt::AlignRight);
    layout->addWidget(m_Account);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeButton(tr("OK"), 1, [this] { m.OnOK(); });
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(tr("Cancel"), 2, [this] { m.OnCancelButton(); }));
    layout->addLayout(buttons);

    m.OnInitDialog();
    // Items are added in the order of Lines(), so that an item's index is the line number for
    // SelectLine() and Refresh(). The second column starts empty and is filled by Refresh().
    for (const auto& line : m.Lines()) m_List->addTopLevelItem(new QTreeWidgetItem({Q(line.name), QString()}));
    connect(m_List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (item) m.SelectLine(m_List->indexOfTopLevelItem(item));
      AfterAction();
    });
    connect(m_New, &QLineEdit::textEdited, this, [this](const QString& text) {
      m.SetNewPasswordText(S(text));
      AfterAction();
    });
    connect(m_Confirm, &QLineEdit::textEdited, this, [this](const QString& text) {
      m.SetConfirmText(S(text));
      AfterAction();
    });
    // Enter in the confirm entry sets the password when it can be set.
    connect(m_Confirm, &QLineEdit::returnPressed, this, [this] {
      // Clicking the button from code runs the same handler as a press by the user.
      if (m.IsSetPasswordEnabled()) m_Set->click();
    });
    Refresh();
    if (m.IsFocusInNewPassword()) m_New->setFocus();
  }

 protected:
  // Escape takes the same path through the model as the Cancel button.
  void OnEscape() override { m.OnCancelButton(); }
  void Refresh() override {
    // Without the blockers, setCurrentItem() would call SelectLine() and AfterAction() again from
    // inside the refresh.
    const QSignalBlocker b1(m_List), b2(m_New), b3(m_Confirm);
    for (size_t i = 0; i < m.Lines().size(); ++i)
      if (QTreeWidgetItem* item = m_List->topLevelItem(static_cast<int>(i)))
        item->setText(1, Q(m.Lines()[i].newPassword));
    // A negative number means that no line is selected; the list then keeps its current item.
    if (m.GetSelectedLine() >= 0) m_List->setCurrentItem(m_List->topLevelItem(m.GetSelectedLine()));
    // With no caption from the model the box falls back to the plain "Account:" it was created
    // with.
    m_Account->setTitle(Q(m.AccountCaption().empty() ? std::string("Account:") : m.AccountCaption()));
    // The texts differ when the model has changed an entry itself. While the user types they
    // agree, and skipping setText() keeps the cursor in place.
    if (S(m_New->text()) != m.NewPasswordText()) m_New->setText(Q(m.NewPasswordText()));
    if (S(m_Confirm->text()) != m.ConfirmText()) m_Confirm->setText(Q(m.ConfirmText()));
    m_Set->setEnabled(m.IsSetPasswordEnabled());
    Button(1)->setEnabled(m.IsOkEnabled());
  }

 private:
  CSyncPasswordDlg& m;
  QTreeWidget* m_List;
  QGroupBox* m_Account;
  QLineEdit* m_New;
  QLineEdit* m_Confirm;
  QPushButton* m_Set;
};

}  // namespace

// Only a CSyncPasswordDlg may be passed, as the downcast is unchecked.
std::unique_ptr<QDialog> MakeSyncPasswordForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<SyncPasswordForm>(static_cast<CSyncPasswordDlg&>(model), parent);
}

}  // namespace qmui
