/*
 * Shows one dialog for two models: the account selection of a duplicate search and the options of
 * an import. Each constructor stores its model in its own pointer, lets Build make the common
 * controls, fills them from the model and then connects the signals that write changes back. The
 * button handlers test which pointer is set and pass the click to that model.
 */
#include "ui/dialogs/edit/CAccountSelectionDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "core/AppState.h"
#include "import/ImportEntry.h"
#include "screens/accounts/HAccountSelection.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/TimeFieldGuard.h"

CAccountSelectionDlg::CAccountSelectionDlg(HAccountSelection& model, QWidget* parent)
    : GDialog(parent), m_selection(&model) {
  Build();
  setWindowTitle(QString::fromStdString(model.Caption()));
  for (const std::string& item : model.Items()) m_account->addItem(QString::fromStdString(item));
  // The account, time and radio button are set before the signals are connected, so filling the
  // dialog does not write back into the model.
  m_account->setCurrentIndex(model.Selection());
  m_scopeGroup->setVisible(model.ShowsScopeGroup());
  m_first->setVisible(model.ShowsRadios());
  m_second->setVisible(model.ShowsRadios());
  m_timeLabel->setVisible(model.ShowsTimeSpan());
  m_time->setVisible(model.ShowsTimeSpan());
  m_time->setTime(QTime(model.Hours(), model.Minutes(), model.Seconds()));
  (model.SecondRadio() ? m_second : m_first)->setChecked(true);
  connect(m_account, &QComboBox::currentIndexChanged, this, [this](int index) { m_selection->Select(index); });
  // Watching one radio button is enough: the two share a parent and exclude each other, so
  // choosing the first also toggles the second off.
  connect(m_second, &QRadioButton::toggled, this, [this](bool on) { m_selection->SetSecondRadio(on); });
  // An invalid time is passed on as -1 for each part, so the model hears of it instead of the
  // change being dropped here.
  connect(m_time, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
    if (time.isValid())
      m_selection->SetTimeSpan(time.hour(), time.minute(), time.second());
    else
      m_selection->SetTimeSpan(-1, -1, -1);
  });
  KeepTitleWhole();
  adjustSize();
}

CAccountSelectionDlg::CAccountSelectionDlg(HImportOptionsPage& model, QWidget* parent)
    : GDialog(parent), m_import(&model) {
  // Build gives the group boxes and radio buttons the texts of the duplicate search; the lines
  // below replace them for the import.
  Build();
  setWindowTitle(QString::fromStdString(model.Caption()));
  m_accountGroup->setTitle(tr("Select Account To Import Into:"));
  m_scopeGroup->setTitle(tr("Select Import Type:"));
  m_first->setText(tr("&Automatic Import"));
  m_second->setText(tr("&Manual Import"));
  m_timeLabel->hide();
  m_time->hide();
  // The program's current account is preselected when it is one of the list.
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  for (const auto& [id, name] : model.Accounts())
    if (id == criteria.m_AccountId) model.SelectAccountName(name);
  // Stays -1 when no name is chosen or the name is not in the list. For the names A, B, B with B
  // chosen it becomes 1, the first match.
  int current = -1;
  const std::vector<std::string> chosen = model.ChosenNames();
  for (const auto& [id, name] : model.Accounts()) {
    m_account->addItem(QString::fromStdString(name), QString::fromStdString(id));
    if (current < 0 && !chosen.empty() && name == chosen.front()) current = m_account->count() - 1;
  }
  // Needed for -1 as well: a combo box selects its first item by itself when it is filled, which
  // would show an account the model has not chosen.
  m_account->setCurrentIndex(current);
  (model.IsAutomaticImport() ? m_first : m_second)->setChecked(true);
  connect(m_account, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when the box has no current item; the model then keeps its choice.
    if (index >= 0) m_import->SelectAccountName(m_account->itemText(index).toStdString());
  });
  // The second button means manual import here, hence the negation.
  connect(m_second, &QRadioButton::toggled, this, [this](bool on) { m_import->SetAutomaticImport(!on); });
  KeepTitleWhole();
  adjustSize();
}

// Call it after the title is set, since the width is measured from it, and before adjustSize. The
// cast relies on Build having installed a QVBoxLayout. With a title width of 420 and side margins
// of 11, the strut is 420 - 11 - 11 = 398; a title narrower than the margins gives 0.
void CAccountSelectionDlg::KeepTitleWhole() {
  // The layout sets the window's size from its contents, so the title's
  // width goes in as the least width of the column of controls.
  auto* top = static_cast<QVBoxLayout*>(layout());
  const QMargins margins = top->contentsMargins();
  top->addStrut(std::max(0, WholeTitleWidth() - margins.left() - margins.right()));
}

// Makes the controls both models use and connects the two buttons. It must run first in each
// constructor, as the code after it uses these controls.
void CAccountSelectionDlg::Build() {
  auto* top = new QVBoxLayout(this);
  m_accountGroup = new QGroupBox(tr("Select an Account:"), this);
  auto* accountForm = new QFormLayout(m_accountGroup);
  m_account = new QComboBox(m_accountGroup);
  m_account->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  accountForm->addRow(tr("&Account:"), m_account);
  top->addWidget(m_accountGroup);

  m_scopeGroup = new QGroupBox(tr("Choose the scope of the search:"), this);
  auto* scope = new QVBoxLayout(m_scopeGroup);
  m_first = new QRadioButton(tr("Find All Duplicates for the selected account"), m_scopeGroup);
  m_second =
      new QRadioButton(tr("Find All Duplicates for the selected account except those previously ignored"), m_scopeGroup);
  m_timeLabel = new QLabel(tr("Select a &time span"), m_scopeGroup);
  m_time = new QTimeEdit(m_scopeGroup);
  m_time->setDisplayFormat("HH:mm:ss");
  TimeFieldGuard::Watch(m_time, "Time span");
  m_timeLabel->setBuddy(m_time);
  scope->addWidget(m_first);
  scope->addWidget(m_second);
  scope->addWidget(m_timeLabel);
  scope->addWidget(m_time);
  top->addWidget(m_scopeGroup);

  auto* buttons = new QDialogButtonBox(this);
  m_continue = buttons->addButton(tr("C&ontinue"), QDialogButtonBox::AcceptRole);
  m_cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  m_continue->setDefault(true);
  top->addWidget(buttons);
  // The window keeps to the layout's size hint and cannot be resized by the user, so it shrinks
  // when a constructor hides controls.
  top->setSizeConstraint(QLayout::SetFixedSize);

  // InitToolTips names the controls by these same numbers, so an id changed here must be changed
  // there too.
  SetDialogId(m_accountGroup, 1400);
  SetDialogId(m_account, 1182);
  SetDialogId(m_scopeGroup, 1399);
  SetDialogId(m_first, 1397);
  SetDialogId(m_second, 1398);
  SetDialogId(m_timeLabel, 1422);
  SetDialogId(m_time, 1630);
  SetDialogId(m_continue, 1396);
  SetDialogId(m_cancel, 2);
  // Each call places the second control right after the first, so the pairs must stay chained in
  // this order.
  setTabOrder(m_account, m_first);
  setTabOrder(m_first, m_second);
  setTabOrder(m_second, m_time);
  setTabOrder(m_time, m_continue);
  setTabOrder(m_continue, m_cancel);
  m_first->setChecked(true);
  // The click goes to the model first and does not accept the dialog directly, so the model can
  // keep it open.
  connect(m_continue, &QPushButton::clicked, this, [this] { OnContinue(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    if (m_selection) m_selection->OnCancel();
    if (m_import) m_import->OnCancel();
    reject();
  });
  m_account->setFocus();
}

void CAccountSelectionDlg::InitToolTips() {
  m_ToolTips.SetToolTip(1182, "Select an Account.");
  m_ToolTips.SetToolTip(1397, "Select to find All Duplicate Transactions.");
  m_ToolTips.SetToolTip(1398, "Select to find All Duplicate except the ignored Transactions.");
  m_ToolTips.SetToolTip(1630, "Adjust timespan for Fills of a Lot.");
  m_ToolTips.SetToolTip(1396, "Click to Proceed.");
  m_ToolTips.SetToolTip(2, "Click to close the dialog.");
}

// The dialog closes only once the model reports that it has ended; otherwise it stays open with
// the user's entries. QtPageHost then takes its answer from the model's result.
void CAccountSelectionDlg::OnContinue() {
  if (m_selection) {
    m_selection->OnContinue();
    if (m_selection->HasEnded()) accept();
  } else if (m_import) {
    m_import->OnOk();
    if (m_import->HasEnded()) accept();
  }
}
