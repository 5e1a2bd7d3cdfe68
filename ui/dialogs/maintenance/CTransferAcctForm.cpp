/*
 * Builds the transfer window and passes values between its widgets and CTransferAcctDlg, which
 * holds the accounts, the found rows and their ticks. A change of account or a press of a button
 * calls the model first, and Refresh then copies the model's state back into the widgets. Ticks go
 * straight to the model without a Refresh. Act closes the window once the model reports that it
 * has ended. While Refresh sets the combo boxes, m_Refreshing keeps their signals from being taken
 * for the user's choices.
 */
#include "ui/dialogs/maintenance/CTransferAcctForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/HTable.h"
#include "screens/maintenance/CTransferAcctDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CTransferAcctDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// How each column sorts: the id as a number, the date as a date, amounts as
// numbers, the texts as text.
int KindOf(int column) {
  // A column not named here, the tick column among them, sorts as text.
  switch (column) {
    case Dlg::kColId:
      return kSortInteger;
    case Dlg::kColDate:
      return kSortDate;
    case Dlg::kColQuantity:
    case Dlg::kColPrice:
    case Dlg::kColCommission:
    case Dlg::kColAmount:
      return kSortNumber;
    default:
      return kSortText;
  }
}
}  // namespace

CTransferAcctForm::CTransferAcctForm(CTransferAcctDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* intro = new QLabel(Q(Dlg::kIntroText), this);
  intro->setWordWrap(true);
  top->addWidget(intro);

  auto* accounts = new QGroupBox(tr("Accounts:"), this);
  auto* grid = new QGridLayout(accounts);
  m_From = new QComboBox(accounts);
  SetDialogId(m_From, Dlg::kFromCombo);
  m_To = new QComboBox(accounts);
  SetDialogId(m_To, Dlg::kToCombo);
  auto* fromLabel = new QLabel(tr("F&rom:"), accounts);
  fromLabel->setBuddy(m_From);
  auto* toLabel = new QLabel(tr("&To:"), accounts);
  toLabel->setBuddy(m_To);
  m_Find = new QPushButton(tr("&Find"), accounts);
  SetDialogId(m_Find, Dlg::kFindButton);
  m_Find->setAutoDefault(false);
  grid->addWidget(fromLabel, 0, 0);
  grid->addWidget(m_From, 0, 1);
  grid->addWidget(m_Find, 0, 2);
  grid->addWidget(toLabel, 1, 0);
  grid->addWidget(m_To, 1, 1);
  grid->setColumnStretch(1, 1);
  top->addWidget(accounts);

  auto* transactions = new QGroupBox(tr("Transactions:"), this);
  auto* listLayout = new QVBoxLayout(transactions);
  m_List = new GCheckListCtrl(transactions);
  SetDialogId(m_List, Dlg::kTransactionList);
  const int unit = fontMetrics().averageCharWidth();
  // The columns in the proportions of their widths, the list as wide as
  // all of them.
  int column = 0, total = 0;
  for (const auto& [title, width] : Dlg::Columns()) {
    // Alignment goes by position: the quantity column and every column after it are right-aligned,
    // so a text column added behind it would be too.
    const bool right = column >= Dlg::kColQuantity;
    // Multiplying before dividing keeps the fraction: a width of 50 with a 7 pixel character gives
    // 350 / 5 = 70 pixels, while 7 / 5 taken first would give 50.
    m_List->InsertColumn(column, Q(title), right ? Qt::AlignRight : Qt::AlignLeft, width * unit / 5, KindOf(column));
    total += width * unit / 5;
    ++column;
  }
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the list for Update, as in the rest of the dialog.
  m_List->setTabKeyNavigation(false);
  // State 1 is the empty box and 2 the ticked one, for the header as for the cells.
  m_List->SetColumnImage(Dlg::kColSelect, 1);
  // Once sorted, an item's place in the list need not be its row in the model, so the tick handler
  // and Refresh translate it with GetRowIndex.
  m_List->SetSortColumn(Dlg::kColDate, true);
  m_List->setMinimumHeight(unit * 24);
  listLayout->addWidget(m_List);
  top->addWidget(transactions, 1);

  // The box only arranges the buttons. Its accepted and rejected signals are not connected, and
  // each button's own click is handled below.
  auto* buttons = new QDialogButtonBox(this);
  m_Update = buttons->addButton(tr("&Update"), QDialogButtonBox::ApplyRole);
  SetDialogId(m_Update, Dlg::kUpdateButton);
  m_Update->setAutoDefault(false);
  m_Cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  SetDialogId(m_Cancel, Dlg::kCancelButton);
  m_Cancel->setAutoDefault(false);
  top->addWidget(buttons);

  // Tab visits Find between the two accounts. Each call places its second widget after its first,
  // so the pairs must stay in this sequence.
  setTabOrder(m_From, m_Find);
  setTabOrder(m_Find, m_To);
  setTabOrder(m_To, m_List);
  setTabOrder(m_List, m_Update);
  setTabOrder(m_Update, m_Cancel);

  // Clearing, filling or setting a combo box emits this signal too. Without the guard, Refresh
  // would report passing values, such as -1 for a cleared box, to the model and call itself again.
  connect(m_From, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (m_Refreshing) return;
    m.OnFromChange(index);
    Refresh();
  });
  connect(m_To, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (m_Refreshing) return;
    m.OnToChange(index);
    Refresh();
  });
  // With trades found, the focus moves to the first row's box, so that Space can tick it at once.
  // With none, the focus is left alone.
  connect(m_Find, &QPushButton::clicked, this, [this] {
    Act(&CTransferAcctDlg::OnFind);
    if (m_List->GetRowCount() > 0) {
      m_List->setFocus();
      m_List->setCurrentIndex(m_List->model()->index(0, Dlg::kColSelect));
    }
  });
  m_List->SetCellCheckToggledHandler([this](int item, int column, int state, int, QPoint) {
    if (column == Dlg::kColSelect) m.SetTick(m_List->GetRowIndex(item), state == 2);
  });
  m_List->SetHeaderClickedHandler([this](int column) {
    if (column == Dlg::kColSelect) m.SetAllTicks(m_List->GetColumnImage(column) == 2);
  });
  connect(m_Update, &QPushButton::clicked, this, [this] { Act(&CTransferAcctDlg::OnUpdate); });
  connect(m_Cancel, &QPushButton::clicked, this, [this] { Act(&CTransferAcctDlg::OnCancel); });

  // Leaves ten characters of width beyond the columns. Refresh comes last because it touches the
  // combo boxes, the list and Update, which must exist by then.
  resize(total + unit * 10, unit * 70);
  Refresh();
  m_From->setFocus();
}

void CTransferAcctForm::InitToolTips() {
  for (const auto& [id, text] : CTransferAcctDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// Runs one model operation and then either closes with the model's result or shows its new state.
// Closing goes through done, not reject, so a Cancel press does not reach OnCancel a second time.
void CTransferAcctForm::Act(void (CTransferAcctDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
}

// Escape and the window's close button arrive here without passing through Act, so the model is
// told of the cancel unless it has already ended.
void CTransferAcctForm::reject() {
  if (!m.HasEnded()) m.OnCancel();
  QDialog::reject();
}

void CTransferAcctForm::Refresh() {
  m_Refreshing = true;
  // Only the number of entries decides on a refill, so the boxes are filled on the first call and
  // left alone while that number holds. This comes before the indexes are set, since clearing a
  // box drops its selection.
  for (QComboBox* combo : {m_From, m_To}) {
    if (combo->count() != static_cast<int>(m.Accounts().size())) {
      combo->clear();
      for (const auto& [id, name] : m.Accounts()) combo->addItem(Q(name), id);
    }
  }
  if (m_From->currentIndex() != m.FromIndex()) m_From->setCurrentIndex(m.FromIndex());
  if (m_To->currentIndex() != m.ToIndex()) m_To->setCurrentIndex(m.ToIndex());
  // The rows shown and their ticks follow the model's.
  bool same = m_List->GetRowCount() == static_cast<int>(m.Rows().size());
  // Ids are compared through the sort: with model ids 7 and 9 shown as 9 and 7, item 0 maps to row
  // 1 and both match, so the rows stay as they are. A different count, a bad index or one
  // differing id causes a refill.
  for (int item = 0; same && item < m_List->GetRowCount(); ++item) {
    const int row = m_List->GetRowIndex(item);
    same = row >= 0 && row < static_cast<int>(m.Rows().size()) &&
           m_List->GetCellText(item, Dlg::kColId) == m.Rows()[static_cast<size_t>(row)][Dlg::kColId];
  }
  if (!same) {
    // New rows come first, then the empty boxes in their tick column. The loop below sets the
    // ticks.
    m_List->SetRows(&m.Rows());
    m_List->SetColumnCheck(Dlg::kColSelect, 1, true);
  }
  for (int item = 0; item < m_List->GetRowCount(); ++item) {
    const int row = m_List->GetRowIndex(item);
    // A row with no entry in Ticks counts as unticked.
    const int state = row >= 0 && row < static_cast<int>(m.Ticks().size()) && m.Ticks()[static_cast<size_t>(row)] ? 2 : 1;
    if (m_List->GetCheck(item, Dlg::kColSelect) != state) m_List->SetCheck(item, Dlg::kColSelect, state);
  }
  if (m_List->GetColumnImage(Dlg::kColSelect) == 0) m_List->SetColumnImage(Dlg::kColSelect, 1);
  m_Update->setEnabled(m.IsUpdateEnabled());
  m_Refreshing = false;
}

namespace qmui {
void RegisterTransferAcctForm() {
  // The form is registered under the model's own type, and the unchecked cast below relies on the
  // host pairing the two.
  RegisterPageForm(typeid(CTransferAcctDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CTransferAcctForm(static_cast<CTransferAcctDlg&>(model), parent));
  });
}
}  // namespace qmui
