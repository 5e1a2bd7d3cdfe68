/*
 * Lets the user pick an opening transaction, a date and a quantity to journal out, or pick
 * existing events to delete, with a model object holding the state and doing the work. Every user
 * action first stores the typed date and quantity in the model through ReadInput, then calls the
 * matching model method, then Refresh. That order matters, because Refresh writes the model's date
 * and quantity over the fields. Selection and date handlers ignore changes made while m_Refreshing
 * is set. The dialog closes once an operation has ended the model.
 */
#include "ui/dialogs/edit/CJournalOutForm.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>
#include <set>

#include "core/HTable.h"
#include "screens/edit/CJournalOutDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CJournalOutDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Makes a plain copy of the table that Refresh can keep and compare with the next state.
std::vector<std::vector<std::string>> RowsOf(const HTable& table) {
  return std::vector<std::vector<std::string>>(table.begin(), table.end());
}

// The time of day is dropped, and PackedOf builds its value from the day alone, so the form deals
// in whole days.
QDate DateOf(PackedTime value) {
  const HDateTime date(value);
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

PackedTime PackedOf(const QDate& date) { return HDateTime(date.year(), date.month(), date.day()).GetValue(); }

// The rows of the list's selected items, in row order.
std::set<int> SelectedRows(const GCheckListCtrl* list) {
  std::set<int> items, rows;
  list->GetSelectedItems(items);
  // Items are positions on the screen and rows are positions in the model's table. Once a list is
  // sorted they differ: the top item, 0, may well be row 5.
  for (int item : items) rows.insert(list->GetRowIndex(item));
  return rows;
}

// Selects exactly the given rows, wherever sorting has put them; an empty set clears the
// selection. Nothing is touched when the selection already matches, so no needless change signal
// is sent.
void SelectRows(GCheckListCtrl* list, const std::set<int>& rows) {
  QItemSelection selection;
  for (int item = 0; item < list->GetRowCount(); ++item)
    if (rows.count(list->GetRowIndex(item)))
      selection.select(list->model()->index(item, 0), list->model()->index(item, list->model()->columnCount() - 1));
  if (list->selectionModel()->selection() != selection)
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The mode differs by list: one transaction at a time can be chosen, but several events together.
GCheckListCtrl* MakeList(QWidget* parent, int id, QAbstractItemView::SelectionMode mode) {
  auto* list = new GCheckListCtrl(parent);
  SetDialogId(list, id);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(mode);
  list->setMinimumHeight(120);
  return list;
}
}  // namespace

CJournalOutForm::CJournalOutForm(CJournalOutDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  auto* lotBox = new QGroupBox(tr("Ungrouped Opening Transactions:"), this);
  auto* lotLayout = new QVBoxLayout(lotBox);
  m_Lots = MakeList(lotBox, Dlg::kLotList, QAbstractItemView::SingleSelection);
  m_Lots->InsertColumn(Dlg::kLotId, tr("ID"), Qt::AlignLeft, 0, kSortInteger);
  m_Lots->InsertColumn(Dlg::kLotSymbol, tr("Symbol"), Qt::AlignLeft, 85, kSortText);
  m_Lots->InsertColumn(Dlg::kLotDate, tr("Date"), Qt::AlignLeft, 85, kSortDate);
  m_Lots->InsertColumn(Dlg::kLotTransId, tr("Trans. ID"), Qt::AlignLeft, 80, kSortInteger);
  m_Lots->InsertColumn(Dlg::kLotAccount, tr("Account"), Qt::AlignLeft, 100, kSortText);
  m_Lots->InsertColumn(Dlg::kLotAvailable, tr("Avail. Qty"), Qt::AlignRight, 90, kSortNumber);
  m_Lots->InsertColumn(Dlg::kLotPrice, tr("Price"), Qt::AlignRight, 90, kSortNumber);
  // The ID column is hidden instead of left out, so the other columns keep the numbers that the
  // model's constants give them.
  m_Lots->setColumnHidden(Dlg::kLotId, true);
  m_Lots->SetSortColumn(Dlg::kLotSymbol, true);
  lotLayout->addWidget(m_Lots);
  top->addWidget(lotBox, 1);

  auto* eventBox = new QGroupBox(tr("Existing Events:"), this);
  auto* eventLayout = new QVBoxLayout(eventBox);
  m_Events = MakeList(eventBox, Dlg::kEventList, QAbstractItemView::ExtendedSelection);
  m_Events->InsertColumn(Dlg::kEventId, tr("ID"), Qt::AlignLeft, 0, kSortInteger);
  m_Events->InsertColumn(Dlg::kEventSymbol, tr("Symbol"), Qt::AlignLeft, 90, kSortText);
  m_Events->InsertColumn(Dlg::kEventDate, tr("Date"), Qt::AlignLeft, 90, kSortDate);
  m_Events->InsertColumn(Dlg::kEventTransId, tr("Trans. ID"), Qt::AlignLeft, 80, kSortInteger);
  m_Events->InsertColumn(Dlg::kEventAccount, tr("Account"), Qt::AlignLeft, 100, kSortText);
  m_Events->InsertColumn(Dlg::kEventAction, tr("Action"), Qt::AlignLeft, 0, kSortText);
  m_Events->InsertColumn(Dlg::kEventQty, tr("Quantity"), Qt::AlignRight, 90, kSortNumber);
  m_Events->InsertColumn(Dlg::kEventGenTrans, tr("Gen Trans"), Qt::AlignLeft, 0, kSortInteger);
  m_Events->InsertColumn(Dlg::kEventTransDate, tr("Trans Date"), Qt::AlignLeft, 0, kSortDate);
  // These four columns are part of the model's rows but not meant for display; hiding them leaves
  // the column numbers intact.
  for (int hidden : {Dlg::kEventId, Dlg::kEventAction, Dlg::kEventGenTrans, Dlg::kEventTransDate})
    m_Events->setColumnHidden(hidden, true);
  m_Events->SetSortColumn(Dlg::kEventSymbol, true);
  eventLayout->addWidget(m_Events);
  top->addWidget(eventBox, 1);

  auto* details = new QGroupBox(tr("Event Details:"), this);
  auto* detailLayout = new QVBoxLayout(details);
  detailLayout->addWidget(
      new QLabel(tr("Select a Transaction, Event Date and Quantity. Then choose \"Journal\"."), details));
  auto* fields = new QFormLayout;
  m_Date = new GDateCell(details);
  SetDialogId(m_Date, Dlg::kEventDatePicker);
  m_Date->setCalendarPopup(true);
  m_Date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  m_TransId = new QLineEdit(details);
  SetDialogId(m_TransId, Dlg::kTransIdEdit);
  m_TransId->setReadOnly(true);
  m_Quantity = new QLineEdit(details);
  SetDialogId(m_Quantity, Dlg::kQuantityEdit);
  m_Quantity->setAlignment(Qt::AlignRight);
  auto* dateLabel = new QLabel(tr("Event &Date:"), details);
  dateLabel->setBuddy(m_Date);
  auto* qtyLabel = new QLabel(tr("&Quantity:"), details);
  qtyLabel->setBuddy(m_Quantity);
  fields->addRow(dateLabel, m_Date);
  fields->addRow(tr("Transaction ID:"), m_TransId);
  fields->addRow(qtyLabel, m_Quantity);
  detailLayout->addLayout(fields);
  top->addWidget(details);

  auto* note = new QLabel(tr("Note: Journal Out will remove the indicated quantity of the selected transaction from "
                             "QM. The Event Date must be after the date of the transaction. To move a transaction to "
                             "a different account, use Edit/Transfer Account/Transactions."),
                          this);
  note->setWordWrap(true);
  SetDialogId(note, Dlg::kNoteText);
  top->addWidget(note);

  auto* buttons = new QHBoxLayout;
  m_Journal = new QPushButton(tr("&Journal"), this);
  SetDialogId(m_Journal, Dlg::kJournalButton);
  m_Delete = new QPushButton(tr("&Delete"), this);
  SetDialogId(m_Delete, Dlg::kDeleteButton);
  m_Close = new QPushButton(tr("C&lose"), this);
  SetDialogId(m_Close, Dlg::kCloseButton);
  buttons->addStretch(1);
  buttons->addWidget(m_Journal);
  buttons->addWidget(m_Delete);
  buttons->addWidget(m_Close);
  top->addLayout(buttons);

  // Each call links just two widgets, so the chain has to be built in order, each pair starting
  // where the one before ended.
  setTabOrder(m_Lots, m_Events);
  setTabOrder(m_Events, m_Date);
  setTabOrder(m_Date, m_TransId);
  setTabOrder(m_TransId, m_Quantity);
  setTabOrder(m_Quantity, m_Journal);
  setTabOrder(m_Journal, m_Delete);
  setTabOrder(m_Delete, m_Close);

  connect(m_Lots->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { LotSelectionChanged(); });
  connect(m_Events->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { EventSelectionChanged(); });
  // The quantity field has no handler of its own. Its text reaches the model only through
  // ReadInput, and without that call the Refresh below would put the model's older text back over
  // what was typed.
  connect(m_Date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    if (m_Refreshing) return;
    ReadInput();
    m.OnEventDateChanged(PackedOf(date));
    Refresh();
  });
  connect(m_Journal, &QPushButton::clicked, this, [this] { Act(&CJournalOutDlg::OnJournal); });
  connect(m_Delete, &QPushButton::clicked, this, [this] {
    // Override cursors are stacked, so each set needs one restore. Act returns normally even when
    // it closes the dialog, and the restore then still runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Act(&CJournalOutDlg::OnDelete);
    QApplication::restoreOverrideCursor();
  });
  connect(m_Close, &QPushButton::clicked, this, [this] { Act(&CJournalOutDlg::OnClose); });
  resize(640, 600);
  // The lists must be filled and the fields set before the user can act. The focus goes to the
  // transactions last, after any focus move made by Refresh.
  Refresh();
  m_Lots->setFocus();
}

void CJournalOutForm::InitToolTips() {
  for (const auto& [id, text] : CJournalOutDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// Hands over the date and the quantity exactly as they stand in the fields; the text is not
// checked or converted here. Call it before any model method that is followed by Refresh.
void CJournalOutForm::ReadInput() {
  m.SetEventDate(PackedOf(m_Date->date()));
  m.SetQuantityText(m_Quantity->text().toStdString());
}

// The input is stored first, so the operation works with what is on the screen. When the model has
// ended, the dialog closes without a Refresh, as Accepted for kIdOk and as Rejected for any other
// result.
void CJournalOutForm::Act(void (CJournalOutDlg::*operation)()) {
  ReadInput();
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
}

// Tells the model about a dismissal that did not come from a button. Act closes through done, so
// this is not reached after an operation, and the check guards against closing the model twice.
void CJournalOutForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

// The list allows a single selection, so the set holds one row at most; -1 tells the model that
// none is selected.
void CJournalOutForm::LotSelectionChanged() {
  if (m_Refreshing) return;
  ReadInput();
  const std::set<int> rows = SelectedRows(m_Lots);
  m.OnLotSelectionChanged(rows.empty() ? -1 : *rows.begin());
  Refresh();
}

// Unlike the transaction list, this one passes on the whole set of rows, which may be empty.
void CJournalOutForm::EventSelectionChanged() {
  if (m_Refreshing) return;
  ReadInput();
  m.OnEventSelectionChanged(SelectedRows(m_Events));
  Refresh();
}

// Shows the model's state in every widget. The steps are ordered: rows are loaded before they are
// selected, the date range is set before the date, and the focus moves last.
void CJournalOutForm::Refresh() {
  m_Refreshing = true;
  // Tables are reloaded only if their contents changed since the last load, so a refresh caused by
  // a click or a new date does not rebuild the lists.
  if (RowsOf(m.Lots()) != m_ShownLots) {
    m_ShownLots = RowsOf(m.Lots());
    m_Lots->SetRows(&m.Lots());
  }
  if (RowsOf(m.Events()) != m_ShownEvents) {
    m_ShownEvents = RowsOf(m.Events());
    m_Events->SetRows(&m.Events());
  }
  // A negative row stands for no selection and becomes an empty set, which clears the list.
  SelectRows(m_Lots, m.SelectedLot() >= 0 ? std::set<int>{m.SelectedLot()} : std::set<int>{});
  SelectRows(m_Events, m.SelectedEvents());
  {
    const QSignalBlocker block(m_Date);
    // QDateEdit forces a date into its current range. If the old limit were March 5 and the model
    // moved to March 10 with a limit of March 31, setting the date first would leave March 5. Both
    // calls can signal a change, hence the blocker.
    m_Date->setDateRange(DateOf(m.MinDate()), DateOf(m.MaxDate()));
    m_Date->setDate(DateOf(m.EventDate()));
  }
  if (m_TransId->text() != Q(m.TransIdText())) m_TransId->setText(Q(m.TransIdText()));
  // Writing only on a difference keeps the cursor and any selected text in place, since setText
  // moves the cursor to the end.
  if (m_Quantity->text() != Q(m.QuantityText())) m_Quantity->setText(Q(m.QuantityText()));
  m_Journal->setEnabled(m.IsJournalEnabled());
  m_Delete->setEnabled(m.IsDeleteEnabled());
  // Comes after the quantity is written, so selectAll covers the new text and the next key
  // replaces it.
  if (m.TakeQuantityFocus()) {
    m_Quantity->setFocus();
    m_Quantity->selectAll();
  }
  m_Refreshing = false;
}

namespace qmui {
// The unchecked cast holds because the factory is registered under the same model type; change the
// two together.
void RegisterJournalOutForm() {
  RegisterPageForm(typeid(CJournalOutDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CJournalOutForm(static_cast<CJournalOutDlg&>(model), parent));
  });
}
}  // namespace qmui
