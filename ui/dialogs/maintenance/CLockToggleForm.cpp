/*
 * Lets the user lock or unlock a range of dates, for an account where the model offers that
 * choice. One form serves several modes: the constructor creates all controls, then the
 * CLockToggleDialog says which are shown, which date can be edited and what is preselected.
 * Initial values are set before the signals are connected, so filling the form does not count as
 * user input. Afterwards radios, dates and the account go to the model as they change, and OK or
 * Cancel closes the form once the model reports its end.
 */
#include "ui/dialogs/maintenance/CLockToggleForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "screens/maintenance/CLockToggleDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CLockToggleDialog;
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CLockToggleForm::CLockToggleForm(CLockToggleDialog& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* intro = new QLabel(Q(m.Text(Dlg::kIntro)), this);
  SetDialogId(intro, Dlg::kIntro);
  intro->setWordWrap(true);
  top->addWidget(intro);
  auto* restrict = new QLabel(Q(m.Text(Dlg::kRestrictText)), this);
  SetDialogId(restrict, Dlg::kRestrictText);
  restrict->setWordWrap(true);
  top->addWidget(restrict);

  auto* grid = new QGridLayout();
  auto* accountLabel = new QLabel(Q(m.Text(Dlg::kAccountLabel)), this);
  SetDialogId(accountLabel, Dlg::kAccountLabel);
  m_Accounts = new QComboBox(this);
  SetDialogId(m_Accounts, Dlg::kAccounts);
  // The name is shown and the id is kept as item data. Items are added in the model's order, so
  // the combo's index can be passed to SelectAccount unchanged.
  for (const auto& [id, name] : m.Accounts()) m_Accounts->addItem(Q(name), Q(id));
  m_Accounts->setCurrentIndex(m.AccountIndex());
  accountLabel->setBuddy(m_Accounts);
  grid->addWidget(accountLabel, 0, 0);
  grid->addWidget(m_Accounts, 0, 1);

  m_Lock = new QRadioButton(Q(m.Text(Dlg::kLockRadio)), this);
  SetDialogId(m_Lock, Dlg::kLockRadio);
  auto* startLabel = new QLabel(Q(m.Text(Dlg::kStartLabel)), this);
  SetDialogId(startLabel, Dlg::kStartLabel);
  m_First = new GDateCell(this);
  SetDialogId(m_First, Dlg::kFirstDate);
  startLabel->setBuddy(m_First);
  grid->addWidget(m_Lock, 1, 0);
  // The label shares its grid cell with the radio above, and row 2 is built the same way. The
  // visibility loop below decides what appears there, so the date fields keep their place in
  // either case.
  grid->addWidget(startLabel, 1, 0);
  grid->addWidget(m_First, 1, 1);

  m_Unlock = new QRadioButton(Q(m.Text(Dlg::kUnlockRadio)), this);
  SetDialogId(m_Unlock, Dlg::kUnlockRadio);
  auto* endLabel = new QLabel(Q(m.Text(Dlg::kEndLabel)), this);
  SetDialogId(endLabel, Dlg::kEndLabel);
  m_Second = new GDateCell(this);
  SetDialogId(m_Second, Dlg::kSecondDate);
  endLabel->setBuddy(m_Second);
  grid->addWidget(m_Unlock, 2, 0);
  grid->addWidget(endLabel, 2, 0);
  grid->addWidget(m_Second, 2, 1);
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);
  top->addStretch(1);

  // Controls are looked up by their dialog id and the result is used without a test, so each id
  // listed here must have been given to a widget above.
  for (int id : {Dlg::kRestrictText, Dlg::kLockRadio, Dlg::kUnlockRadio, Dlg::kAccountLabel, Dlg::kStartLabel,
                 Dlg::kEndLabel, Dlg::kAccounts})
    FindDialogControl(this, id)->setVisible(m.IsShown(id));

  // The range is set before the dates, so the cells already know their limits when they receive
  // them.
  for (GDateCell* cell : {m_First, m_Second}) cell->SetRange(m.RangeFirst(), m.RangeLast());
  m_First->SetTime(m.FirstDate());
  m_Second->SetTime(m.SecondDate());
  // Done before the toggled signals are connected; otherwise this would call OnLockRadio or
  // OnUnlockRadio just for showing the model's state.
  m_Lock->setChecked(m.CheckedRadio() == Dlg::kLockRadio);
  m_Unlock->setChecked(m.CheckedRadio() == Dlg::kUnlockRadio);
  ShowDates();

  auto* buttons = new QDialogButtonBox(this);
  m_Ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  SetDialogId(m_Ok, Dlg::kOk);
  m_Ok->setDefault(true);
  m_Ok->setEnabled(m.IsOkEnabled());
  QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  SetDialogId(cancel, Dlg::kCancel);
  cancel->setAutoDefault(false);
  top->addWidget(buttons);

  const int unit = fontMetrics().averageCharWidth();
  resize(unit * 62, sizeHint().height());

  connect(m_Lock, &QRadioButton::toggled, this, [this](bool on) {
    // Switching radios emits toggled twice, once for the one going off and once for the one going
    // on. Only the latter is passed on, so the model hears of one change.
    if (!on) return;
    m.OnLockRadio();
    ShowDates();
  });
  connect(m_Unlock, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    m.OnUnlockRadio();
    ShowDates();
  });
  // Takes a date from a cell into the model. A cell without a readable time changes nothing.
  auto takeDate = [this](GDateCell* cell, bool first) {
    COleDateTime value;
    if (!cell->GetTime(value)) return;
    COleDateTime day;
    // Keeps the day and drops the time: 15 March 2024 14:30 becomes 15 March 2024 at midnight.
    day.SetDate(value.GetYear(), value.GetMonth(), value.GetDay());
    // The model may refuse the day; the cell then goes back to the date the model still holds, so
    // the two do not drift apart.
    if (!(first ? m.SetFirstDate(day) : m.SetSecondDate(day))) cell->SetTime(first ? m.FirstDate() : m.SecondDate());
  };
  // The same function serves typing and the closing calendar, so one choice may reach the model
  // twice with the same day.
  m_First->SetOnChange([=] { takeDate(m_First, true); });
  m_First->SetOnCloseUp([=] { takeDate(m_First, true); });
  m_Second->SetOnChange([=] { takeDate(m_Second, false); });
  m_Second->SetOnCloseUp([=] { takeDate(m_Second, false); });
  // Connected after the list was filled and its index set, so SelectAccount runs for later changes
  // only.
  connect(m_Accounts, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) { m.SelectAccount(index); });
  connect(m_Ok, &QPushButton::clicked, this, [this] {
    m.OnOK();
    CloseWhenEnded();
  });
  // Unlike a plain reject, this lets the model end first and takes the dialog's result from it.
  connect(cancel, &QPushButton::clicked, this, [this] {
    m.OnCancel();
    CloseWhenEnded();
  });
  if (m.Mode() == 1)
    m_Accounts->setFocus();
  else
    m_Lock->setFocus();
}

// Needed after each change of radio, because the model decides from the chosen operation which of
// the two dates may be edited.
void CLockToggleForm::ShowDates() {
  m_First->SetReadOnly(!m.IsFirstDateEditable());
  m_Second->SetReadOnly(!m.IsSecondDateEditable());
}

// Does nothing while the model is still running, so an OK that the model does not accept leaves
// the form open with its entries.
void CLockToggleForm::CloseWhenEnded() {
  if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void CLockToggleForm::InitToolTips() {
  for (int id : {Dlg::kLockRadio, Dlg::kUnlockRadio, Dlg::kFirstDate, Dlg::kSecondDate, Dlg::kAccounts, Dlg::kOk,
                 Dlg::kCancel})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
}

namespace qmui {

// The page host finds the form by the model's type; the cast inside depends on that match and is
// not checked.
void RegisterLockToggleForm() {
  RegisterPageForm(typeid(CLockToggleDialog), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CLockToggleForm(static_cast<CLockToggleDialog&>(model), parent));
  });
}

}  // namespace qmui
