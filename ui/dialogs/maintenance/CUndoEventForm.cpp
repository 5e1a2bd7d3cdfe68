/*
 * Builds the window that picks which events to undo and hands each choice to CUndoEventDlg. The
 * combo boxes and date cells only report to the model, while the radio buttons also call Refresh,
 * because the choice between them decides whether the dates can be edited. OK sends both dates
 * once more before it runs the model's operation, and the window closes only if the model has then
 * ended. While Refresh writes to the widgets, m_Refreshing silences the handlers of the combo
 * boxes and radio buttons.
 */
#include "ui/dialogs/maintenance/CUndoEventForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "screens/maintenance/CUndoEventDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CUndoEventDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Carries the value over field by field down to the second. It serves the limits of the date
// cells.
COleDateTime OleOf(PackedTime value) {
  const HDateTime date(value);
  return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                      date.GetSecond());
}

// The cell's day; 0 while it holds no date.
PackedTime DayOf(const GDateCell* cell) { return cell->HasTime() ? DateTimeCtrlToHDateTime(*cell) : 0; }
}  // namespace

CUndoEventForm::CUndoEventForm(CUndoEventDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(Q(Dlg::kGroupText), this);
  auto* grid = new QGridLayout(group);
  auto* intro = new QLabel(Q(Dlg::kIntroText), group);
  intro->setWordWrap(true);
  grid->addWidget(intro, 0, 0, 1, 4);

  m_Account = new QComboBox(group);
  SetDialogId(m_Account, Dlg::kAccountCombo);
  auto* accountLabel = new QLabel(tr("&Account:"), group);
  accountLabel->setBuddy(m_Account);
  m_Event = new QComboBox(group);
  SetDialogId(m_Event, Dlg::kEventCombo);
  auto* eventLabel = new QLabel(tr("&Event:"), group);
  eventLabel->setBuddy(m_Event);
  grid->addWidget(accountLabel, 1, 0);
  grid->addWidget(m_Account, 1, 1, 1, 3);
  grid->addWidget(eventLabel, 2, 0);
  grid->addWidget(m_Event, 2, 1, 1, 3);

  // Both radio buttons have the group box as parent, which makes them exclusive in Qt: checking
  // one unchecks the other.
  m_All = new QRadioButton(tr("A&ll"), group);
  SetDialogId(m_All, Dlg::kAllRadio);
  m_Range = new QRadioButton(tr("Date &Range:"), group);
  SetDialogId(m_Range, Dlg::kRangeRadio);
  grid->addWidget(m_All, 3, 0, 1, 4);
  grid->addWidget(m_Range, 4, 0, 1, 4);
  m_From = new GDateCell(group);
  SetDialogId(m_From, Dlg::kFromDate);
  m_To = new GDateCell(group);
  SetDialogId(m_To, Dlg::kToDate);
  // Both cells get the same limits, and get them before the Refresh at the end puts the model's
  // dates into them.
  const COleDateTime first = OleOf(m.MinDate()), last = OleOf(m.MaxDate());
  for (GDateCell* cell : {m_From, m_To}) cell->SetRange(first, last);
  auto* fromLabel = new QLabel(tr("&From:"), group);
  fromLabel->setBuddy(m_From);
  auto* toLabel = new QLabel(tr("&To:"), group);
  toLabel->setBuddy(m_To);
  grid->addWidget(fromLabel, 5, 0);
  grid->addWidget(m_From, 5, 1);
  grid->addWidget(toLabel, 5, 2);
  grid->addWidget(m_To, 5, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  top->addWidget(group, 1);

  // The accepted and rejected signals of this box are not connected, so OK does not close the
  // window by itself.
  auto* buttons = new QDialogButtonBox(this);
  m_Ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  SetDialogId(m_Ok, Dlg::kOkButton);
  m_Ok->setDefault(true);
  m_Cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  SetDialogId(m_Cancel, Dlg::kCancelButton);
  m_Cancel->setAutoDefault(false);
  top->addWidget(buttons);

  setTabOrder(m_Account, m_Event);
  setTabOrder(m_Event, m_All);
  setTabOrder(m_All, m_Range);
  setTabOrder(m_Range, m_From);
  setTabOrder(m_From, m_To);
  setTabOrder(m_To, m_Ok);
  setTabOrder(m_Ok, m_Cancel);

  connect(m_Account, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (!m_Refreshing) m.OnAccountChange(index);
  });
  connect(m_Event, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (!m_Refreshing) m.OnEventChange(index);
  });
  // A switch from one radio button to the other emits toggled twice, once for the button going off
  // and once for the one going on. Only the second counts, so the model hears of each switch once.
  connect(m_All, &QRadioButton::toggled, this, [this](bool on) {
    if (m_Refreshing || !on) return;
    m.OnAllRadio();
    Refresh();
  });
  connect(m_Range, &QRadioButton::toggled, this, [this](bool on) {
    if (m_Refreshing || !on) return;
    m.OnRangeRadio();
    Refresh();
  });
  // Typing and picking from the calendar both end in the same call. An emptied cell sends 0.
  m_From->SetOnChange([this] { m.SetFromDate(DayOf(m_From)); });
  m_From->SetOnCloseUp([this] { m.SetFromDate(DayOf(m_From)); });
  m_To->SetOnChange([this] { m.SetToDate(DayOf(m_To)); });
  m_To->SetOnCloseUp([this] { m.SetToDate(DayOf(m_To)); });
  connect(m_Ok, &QPushButton::clicked, this, [this] {
    // What the cells show now, also a date typed and not yet left.
    m.SetFromDate(DayOf(m_From));
    m.SetToDate(DayOf(m_To));
    // The disabled window takes no clicks or keys while OnOK runs, so OK cannot be pressed again
    // in the middle of it. It is enabled again before the check below, since the window stays open
    // for another try if the model has not ended.
    setEnabled(false);
    m.OnOK();
    setEnabled(true);
    if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
  });
  // Closes through done rather than reject, so OnCancel is called once.
  connect(m_Cancel, &QPushButton::clicked, this, [this] {
    m.OnCancel();
    done(QDialog::Rejected);
  });

  Refresh();
  m_Account->setFocus();
}

void CUndoEventForm::InitToolTips() {
  for (const auto& [id, text] : CUndoEventDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// Escape and the window's close button come this way, and the model hears of the cancel unless it
// has already ended.
void CUndoEventForm::reject() {
  if (!m.HasEnded()) m.OnCancel();
  QDialog::reject();
}

void CUndoEventForm::Refresh() {
  m_Refreshing = true;
  // Each combo box is refilled only when its number of entries differs from the model's, and its
  // index is set after that, because clearing it loses the selection.
  if (m_Account->count() != static_cast<int>(m.Accounts().size())) {
    m_Account->clear();
    for (const auto& [id, name] : m.Accounts()) m_Account->addItem(Q(name), id);
  }
  if (m_Account->currentIndex() != m.AccountIndex()) m_Account->setCurrentIndex(m.AccountIndex());
  if (m_Event->count() != static_cast<int>(m.Events().size())) {
    m_Event->clear();
    for (const auto& [value, text] : m.Events()) m_Event->addItem(Q(text), value);
  }
  if (m_Event->currentIndex() != m.EventIndex()) m_Event->setCurrentIndex(m.EventIndex());
  // Qt ignores unchecking the checked button of an exclusive pair, so the call that passes true is
  // the one that moves the choice. With All checked and a range chosen, the first line changes
  // nothing and the second checks Range, which unchecks All.
  m_All->setChecked(!m.IsRangeChosen());
  m_Range->setChecked(m.IsRangeChosen());
  // A model date of 0 means none and leaves the cell alone, so a cell the user emptied stays
  // empty. A cell that already shows the model's day is not written again.
  if (m.FromDate() && DayOf(m_From) != m.FromDate()) HDateTimeToDateTimeCtrl(*m_From, m.FromDate());
  if (m.ToDate() && DayOf(m_To) != m.ToDate()) HDateTimeToDateTimeCtrl(*m_To, m.ToDate());
  for (GDateCell* cell : {m_From, m_To}) cell->SetReadOnly(m.AreDatesReadOnly());
  m_Refreshing = false;
}

namespace qmui {
void RegisterUndoEventForm() {
  // The cast relies on the host creating this form only for the model type it is registered under.
  RegisterPageForm(typeid(CUndoEventDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CUndoEventForm(static_cast<CUndoEventDlg&>(model), parent));
  });
}
}  // namespace qmui
