/*
 * Collects the settings for a best-fit reconciliation and hands each choice to the model as it is
 * made. The constructor fills each input before connecting its signal, so the starting values are
 * not reported back as choices. A new account refills the symbols through FillSymbols, with
 * m_filling muting the list meanwhile, and a toggled box has RefreshState ask again which inputs
 * are enabled. Start and Cancel go to the model first, and CloseWhenEnded closes the dialog only
 * if the model has ended.
 */
#include "ui/dialogs/maintenance/CReconBestGuessForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "screens/maintenance/CReconBestGuessDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CReconBestGuessDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CReconBestGuessForm::CReconBestGuessForm(CReconBestGuessDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(m.Caption()));
  auto* top = new QVBoxLayout(this);
  // Boxes that are not to be shown are still created and hidden, so a lookup by ID finds them. The
  // state is set before the connection, which keeps OnCheck from running for it.
  for (int id : {Dlg::kSmartTime, Dlg::kExpireOptions, Dlg::kZeroCrossing, Dlg::kLongShort}) {
    auto* box = new QCheckBox(Q(Dlg::Text(id)), this);
    SetDialogId(box, id);
    box->setChecked(m.IsChecked(id));
    box->setVisible(Dlg::IsShown(id));
    top->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
      m.OnCheck(id, on);
      RefreshState();
    });
  }
  auto* order = new QLabel(Q(Dlg::kOrderText), this);
  order->setWordWrap(true);
  top->addWidget(order);

  auto* grid = new QGridLayout();
  // Puts a label and its field on one grid row and gives the field its ID, which RefreshState
  // needs later. As the label's buddy, the field gets the focus when the label's letter is
  // pressed.
  auto addRow = [&](int row, int id, QWidget* field) {
    auto* label = new QLabel(Q(Dlg::Text(id)), this);
    label->setBuddy(field);
    SetDialogId(field, id);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
  };
  m_Accounts = new QComboBox(this);
  // The handler below reports the position, not the stored ID, so the entries must stay in the
  // model's order.
  for (const auto& [id, name] : m.Accounts()) m_Accounts->addItem(Q(name), Q(id));
  m_Accounts->setCurrentIndex(m.AccountIndex());
  addRow(0, Dlg::kAccounts, m_Accounts);
  m_Start = new GDateCell(this);
  addRow(1, Dlg::kStartDate, m_Start);
  m_End = new GDateCell(this);
  addRow(2, Dlg::kEndDate, m_End);
  m_Symbols = new QComboBox(this);
  addRow(3, Dlg::kSymbols, m_Symbols);
  m_Grouping = new QComboBox(this);
  for (size_t i = 0; i < m.Groupings().size(); ++i) m_Grouping->addItem(Q(m.Groupings()[i]), static_cast<int>(i));
  m_Grouping->setCurrentIndex(m.GroupingIndex());
  addRow(4, Dlg::kGrouping, m_Grouping);
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);
  auto* seeAlso = new QLabel(Q(Dlg::kSeeAlsoText), this);
  seeAlso->setWordWrap(true);
  top->addWidget(seeAlso);
  top->addStretch(1);

  // The range goes in first, so that the model's dates are the last values set.
  for (GDateCell* cell : {m_Start, m_End}) cell->SetRange(m.RangeFirst(), m.RangeLast());
  m_Start->SetTime(m.StartDate());
  m_End->SetTime(m.EndDate());
  FillSymbols();

  auto* buttons = new QDialogButtonBox(this);
  m_StartButton = buttons->addButton(Q(Dlg::Text(Dlg::kStart)), QDialogButtonBox::AcceptRole);
  SetDialogId(m_StartButton, Dlg::kStart);
  m_StartButton->setDefault(true);
  QPushButton* cancel = buttons->addButton(Q(Dlg::Text(Dlg::kCancel)), QDialogButtonBox::RejectRole);
  SetDialogId(cancel, Dlg::kCancel);
  cancel->setAutoDefault(false);
  top->addWidget(buttons);
  // Start must exist and have its ID by now, because RefreshState looks it up.
  RefreshState();

  const int unit = fontMetrics().averageCharWidth();
  resize(unit * 70, sizeHint().height());

  connect(m_Accounts, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (m_filling) return;
    // The account must reach the model before FillSymbols reads the symbols back.
    m.SelectAccount(index);
    FillSymbols();
  });
  connect(m_Symbols, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (!m_filling) m.SelectSymbol(index);
  });
  connect(m_Grouping, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int index) { m.SelectGrouping(index); });
  // Passes on the day alone: March 5, 14:30 becomes March 5, 0:00. If the model refuses the day,
  // the cell goes back to the model's date; if the cell yields no value, the model keeps what it
  // has.
  auto takeDate = [this](GDateCell* cell, bool start) {
    COleDateTime value;
    if (!cell->GetTime(value)) return;
    COleDateTime day;
    day.SetDate(value.GetYear(), value.GetMonth(), value.GetDay());
    if (!(start ? m.SetStartDate(day) : m.SetEndDate(day))) cell->SetTime(start ? m.StartDate() : m.EndDate());
  };
  // The callbacks run after the constructor has returned, so they hold copies of the local
  // takeDate; a reference would dangle.
  m_Start->SetOnChange([=] { takeDate(m_Start, true); });
  m_Start->SetOnCloseUp([=] { takeDate(m_Start, true); });
  m_End->SetOnChange([=] { takeDate(m_End, false); });
  m_End->SetOnCloseUp([=] { takeDate(m_End, false); });
  connect(m_StartButton, &QPushButton::clicked, this, [this] {
    m.OnStart();
    CloseWhenEnded();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    m.OnCancel();
    CloseWhenEnded();
  });
  FindDialogControl(this, Dlg::kSmartTime)->setFocus();
}

// Clearing the list and adding its first entry both change the current index. Without the flag
// these changes would reach SelectSymbol and replace the choice that is read from the model
// afterwards.
void CReconBestGuessForm::FillSymbols() {
  m_filling = true;
  m_Symbols->clear();
  for (const std::string& symbol : m.Symbols()) m_Symbols->addItem(Q(symbol));
  m_Symbols->setCurrentIndex(m.SymbolIndex());
  m_filling = false;
}

// The check boxes and Cancel are not in the list, so they keep their enabled state.
void CReconBestGuessForm::RefreshState() {
  for (int id : {Dlg::kStart, Dlg::kAccounts, Dlg::kStartDate, Dlg::kEndDate, Dlg::kSymbols, Dlg::kGrouping})
    FindDialogControl(this, id)->setEnabled(m.IsEnabled(id));
}

// Does nothing while the model has not ended, so the dialog stays open with the inputs as they
// were.
void CReconBestGuessForm::CloseWhenEnded() {
  if (m.HasEnded()) done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void CReconBestGuessForm::InitToolTips() {
  for (int id : {Dlg::kAccounts, Dlg::kStartDate, Dlg::kEndDate, Dlg::kStart, Dlg::kCancel})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
}

namespace qmui {

// The cast is unchecked and relies on the type given as the key.
void RegisterReconBestGuessForm() {
  RegisterPageForm(typeid(CReconBestGuessDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CReconBestGuessForm(static_cast<CReconBestGuessDlg&>(model), parent));
  });
}

}  // namespace qmui
