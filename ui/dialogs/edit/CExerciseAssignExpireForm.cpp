/*
 * Shows option trades and their events in two lists, with fields to enter an event, and hands each
 * input to a model object. A handler calls the model and then Refresh, which redraws lists, fields
 * and buttons from the model's state. m_Refreshing is true during that redraw, so list and date
 * handlers can tell it from user input. Quantity text refused by its guard is the exception to the
 * cycle: it stays in the field and is not sent to the model. The registration function at the end
 * also makes the second form known to the page host.
 */
#include "ui/dialogs/edit/CExerciseAssignExpireForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/HTable.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/NumberFieldGuard.h"
#include "ui/controls/NumberTextModel.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/CExerciseAssignExpire2Form.h"

namespace {
using Dlg = CExerciseAssignExpireDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

struct ColumnDef {
  const char* title;
  int width;
  bool right;
};

// The widths are added up for the minimum width below. The seven option columns come to 539, so
// that list asks for 563 plus its frame on both sides.
GCheckListCtrl* MakeList(QWidget* parent, int id, const std::vector<ColumnDef>& columns) {
  auto* list = new GCheckListCtrl(parent);
  SetDialogId(list, id);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->EnableSortOnHeaderClick(false);
  int column = 0, width = 0;
  for (const ColumnDef& c : columns) {
    list->InsertColumn(column++, QString::fromLatin1(c.title), c.right ? Qt::AlignRight : Qt::AlignLeft,
                       c.width, kSortText);
    width += c.width;
  }
  // Every column in view.
  list->setMinimumWidth(width + 2 * list->frameWidth() + 24);
  list->setMinimumHeight(120);
  return list;
}
}  // namespace

// Widgets are built first, then connected, then filled by Refresh at the end, so the handlers must
// cope with changes that come from the form itself. The model is held by reference and must
// outlive the form.
CExerciseAssignExpireForm::CExerciseAssignExpireForm(CExerciseAssignExpireDlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  auto* optionHead = new QHBoxLayout;
  optionHead->addWidget(new QLabel(tr("Option Transaction(s) (Parent):"), this));
  optionHead->addStretch(1);
  optionHead->addWidget(new QLabel(tr("1. If multiple Options appear, select one."), this));
  top->addLayout(optionHead);
  m_Options = MakeList(this, Dlg::kOptionList,
                       {{"Trans. ID.", 65, false}, {"Date", 70, false}, {"Transaction", 104, false},
                        {"Symbol", 60, false}, {"Strike", 80, true}, {"Price", 80, true}, {"Open", 80, true}});
  top->addWidget(m_Options, 1);
  top->addWidget(new QLabel(tr("Exercise/Assign/Expire Events (Spouse and Children of Parent):"), this));
  m_Events = MakeList(this, Dlg::kEventList,
                      {{"Trans. ID.", 65, false}, {"Date", 70, false}, {"Event", 104, false}, {"Symbol", 60, false},
                       {"Ex./Assign Adj", 80, true}, {"Shares", 80, true}, {"Contracts", 80, true}});
  top->addWidget(m_Events, 1);

  auto* fields = new QGridLayout;
  auto* dateLabel = new QLabel(tr("2. Select an Event Dat&e: "), this);
  m_Date = new GDateCell(this);
  SetDialogId(m_Date, Dlg::kDatePicker);
  dateLabel->setBuddy(m_Date);
  fields->addWidget(dateLabel, 0, 0);
  fields->addWidget(m_Date, 0, 1);
  auto* actionLabel = new QLabel(tr("3. Select an Event Act&ion: "), this);
  m_Action = new QComboBox(this);
  SetDialogId(m_Action, Dlg::kActionCombo);
  actionLabel->setBuddy(m_Action);
  fields->addWidget(actionLabel, 1, 0);
  fields->addWidget(m_Action, 1, 1);
  auto* quantityLabel = new QLabel(tr("4. Enter a &Quantity: "), this);
  m_Quantity = new QLineEdit(this);
  SetDialogId(m_Quantity, Dlg::kQuantityEdit);
  m_Quantity->setAlignment(Qt::AlignRight);
  // Whole contracts: every key reaches the field; what is no whole number
  // is refused by name when the field is left, and Add waits for a count.
  m_QuantityGuard = NumberFieldGuard::Watch(m_Quantity, {true, false, 0, true}, "Quantity");
  quantityLabel->setBuddy(m_Quantity);
  fields->addWidget(quantityLabel, 2, 0);
  auto* quantityRow = new QHBoxLayout;
  quantityRow->addWidget(m_Quantity);
  quantityRow->addWidget(new QLabel(tr("Contracts,"), this));
  m_Shares = new QLineEdit(this);
  SetDialogId(m_Shares, Dlg::kSharesEdit);
  m_Shares->setReadOnly(true);
  m_Shares->setAlignment(Qt::AlignRight);
  quantityRow->addWidget(m_Shares);
  quantityRow->addWidget(new QLabel(tr("Shares"), this));
  fields->addLayout(quantityRow, 2, 1);
  fields->addWidget(new QLabel(tr("Trans. ID."), this), 3, 0);
  m_TransId = new QLineEdit(this);
  SetDialogId(m_TransId, Dlg::kTransIdEdit);
  m_TransId->setReadOnly(true);
  fields->addWidget(m_TransId, 3, 1);
  fields->setColumnStretch(2, 1);
  top->addLayout(fields);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Ties a button's id and caption to the model method it runs. A null operation is allowed only
  // for a button that is never connected.
  struct ButtonEntry {
    int id;
    const char* text;
    void (CExerciseAssignExpireDlg::*operation)();
  };
  const ButtonEntry entries[] = {{Dlg::kAddButton, "&Add", &Dlg::OnAdd},
                                 {Dlg::kDeleteButton, "&Delete", &Dlg::OnDelete},
                                 {Dlg::kModifyButton, "&Modify", nullptr},
                                 {Dlg::kClearButton, "Clea&r", &Dlg::OnClear},
                                 {Dlg::kCloseButton, "&Close", &Dlg::OnClose}};
  for (const ButtonEntry& e : entries) {
    auto* button = new QPushButton(tr(e.text), this);
    SetDialogId(button, e.id);
    buttons->addWidget(button);
    m_Buttons.push_back(button);
    // Modify stays hidden and skips the connect below, so its null operation cannot reach Act. It
    // is still in m_Buttons, and Refresh sets its enabled state like that of Add and Delete.
    if (e.id == Dlg::kModifyButton) {
      button->hide();
      continue;
    }
    if (e.id == Dlg::kClearButton) button->setDefault(true);
    // Copied to a local for the lambda to capture by value: e refers to an entry of a local array
    // that is gone by the time the button is clicked.
    const auto operation = e.operation;
    connect(button, &QPushButton::clicked, this, [this, operation] { Act(operation); });
  }
  top->addLayout(buttons);

  connect(m_Options->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_Refreshing) return;
    m.OnOptionSelected(SelectedRow(m_Options));
    Refresh();
  });
  connect(m_Events->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_Refreshing) return;
    m.OnEventSelected(SelectedRow(m_Events));
    Refresh();
  });
  // The activated signal is sent when the user picks an entry, not when Refresh sets the index, so
  // no m_Refreshing check is needed.
  connect(m_Action, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    m.OnActionChanged(index);
    Refresh();
  });
  // The check keeps a date written by Refresh from returning to the model as a user's change.
  m_Date->SetOnChange([this] {
    if (m_Refreshing) return;
    m.OnDateChanged(DateTimeCtrlToHDateTime(*m_Date));
    Refresh();
  });
  // The date is handed over before OnDateCloseUp, so the model already holds the picker's final
  // date when it learns that the calendar has closed.
  m_Date->SetOnCloseUp([this] {
    if (m_Refreshing) return;
    m.OnDateChanged(DateTimeCtrlToHDateTime(*m_Date));
    m.OnDateCloseUp();
    Refresh();
  });
  // Text the guard refuses is kept from the model, yet Refresh still runs, since it must disable
  // Add for as long as the refusal lasts. The textEdited signal comes from typing and not from
  // setText, so the writes in Refresh do not end up here.
  connect(m_Quantity, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (m_QuantityGuard->Refusal().empty()) m.OnQuantityEdited(NumberTextModel::Plain(text.toStdString()));
    Refresh();
  });
  // Sent on Enter and when the field loses the focus. A refused text ends here, so the model is
  // not told that a count was completed.
  connect(m_Quantity, &QLineEdit::editingFinished, this, [this] {
    if (m_Refreshing || !m_QuantityGuard->Refusal().empty()) return;
    m.OnQuantityFocusLost();
    Refresh();
  });

  {
    // The first entry added to an empty combo box becomes current and would be signalled as a
    // change. Each entry carries the model's number as its item data.
    const QSignalBlocker block(m_Action);
    for (const auto& item : m.ActionItems()) m_Action->addItem(Q(item.second), item.first);
  }
  m_Date->SetRange(HDateTimeToOleDate(m.PickerMin()), HDateTimeToOleDate(m.PickerMax()));
  Refresh();
  m_Options->setFocus();
}

void CExerciseAssignExpireForm::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// The first show alone notifies the model, and only after control has returned to the event loop.
// The focus request is followed last, so the text selected there is what Refresh has just written.
void CExerciseAssignExpireForm::showEvent(QShowEvent* event) {
  GDialog::showEvent(event);
  if (m_Shown) return;
  m_Shown = true;
  QTimer::singleShot(0, this, [this] {
    m.OnWindowShown();
    Refresh();
    FollowFocusRequest();
  });
}

// Act closes through done and does not come here; the HasEnded check keeps OnClose from running on
// a model that has already ended.
void CExerciseAssignExpireForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

// An id of 0 means no request, and an id with no matching control is ignored. Selecting a line
// edit's whole text lets the next key replace it.
void CExerciseAssignExpireForm::FollowFocusRequest() {
  if (const int id = m.TakeFocusRequest())
    if (QWidget* field = FindDialogControl(this, id)) {
      field->setFocus();
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
}

// However the model ended, the dialog closes as Rejected, so a caller cannot read the outcome from
// the dialog's result. If it goes on, Refresh must come before the focus request, because setText
// would drop the selection that selectAll makes.
void CExerciseAssignExpireForm::Act(void (CExerciseAssignExpireDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(QDialog::Rejected);
    return;
  }
  Refresh();
  FollowFocusRequest();
  activateWindow();
}

// Returns a table row, not a list position, and -1 when nothing is selected. Of several selected
// items the lowest would count, as the set is ordered.
int CExerciseAssignExpireForm::SelectedRow(GCheckListCtrl* list) const {
  std::set<int> items;
  list->GetSelectedItems(items);
  return items.empty() ? -1 : list->GetRowIndex(*items.begin());
}

// Loads the rows only when they differ from shown, the copy of the last load, and then makes the
// list's selection match selected. Both lists use it, each with its own shown vector. When no item
// has the row selected, the selection becomes empty.
void CExerciseAssignExpireForm::SyncList(GCheckListCtrl* list, const std::vector<std::vector<std::string>>& rows,
                                         std::vector<std::vector<std::string>>& shown, int selected) {
  if (rows != shown) {
    shown = rows;
    HTable table;
    for (const auto& row : rows) table.push_back(row);
    list->SetRows(&table);
  }
  QItemSelection selection;
  for (int item = 0; item < list->GetRowCount(); ++item)
    if (list->GetRowIndex(item) == selected)
      selection.select(list->model()->index(item, 0), list->model()->index(item, list->model()->columnCount() - 1));
  // Selecting and scrolling only on a real difference leaves the user's scroll position alone in a
  // refresh that does not move the selection. The inner check keeps first() away from an empty
  // index list.
  if (list->selectionModel()->selection() != selection) {
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) list->scrollTo(selection.indexes().first());
  }
}

// Brings every widget in line with the model and may be called at any time from a handler. Any
// handler that Refresh can trigger has to test m_Refreshing.
void CExerciseAssignExpireForm::Refresh() {
  m_Refreshing = true;
  SyncList(m_Options, m.OptionRows(), m_ShownOptions, m.SelectedOptionRow());
  SyncList(m_Events, m.EventRows(), m_ShownEvents, m.SelectedEventRow());
  {
    const QSignalBlocker block(m_Action);
    m_Action->setCurrentIndex(m.ActionIndex());
  }
  // The range follows the selected option (its limit may lie after today),
  // so the field shows the very date the dialog holds.
  const HDateTime first(m.PickerMin()), last(m.PickerMax());
  // Compared by calendar day, so limits that differ only in their time of day do not set the range
  // again.
  if (QDate(first.GetYear(), first.GetMonth(), first.GetDay()) != m_Date->RangeFirst() ||
      QDate(last.GetYear(), last.GetMonth(), last.GetDay()) != m_Date->RangeLast())
    m_Date->SetRange(HDateTimeToOleDate(m.PickerMin()), HDateTimeToOleDate(m.PickerMax()));
  HDateTimeToDateTimeCtrl(*m_Date, m.PickerDate());
  // A count the field refuses stays as typed until the model's own changes.
  const QString quantity = Q(m.QuantityText());
  // Say the model holds 5 and the field has a text the guard refuses. The two differ, but 5 is
  // also what was last shown, so the typed text stays. If the model then moves to 6, or the guard
  // no longer refuses, the model's text is written. Equal texts are not rewritten, which leaves
  // the cursor where it is.
  if (m_Quantity->text() != quantity && (quantity != m_ShownQuantity || m_QuantityGuard->Refusal().empty()))
    m_Quantity->setText(quantity);
  m_ShownQuantity = quantity;
  m_Shares->setText(Q(m.SharesText()));
  m_TransId->setText(Q(m.TransIdText()));
  // Close and Clear are left out and so keep their enabled state. Add needs both the model's
  // consent and a quantity the guard accepts; the other buttons need the model's consent alone.
  for (QPushButton* button : m_Buttons)
    if (DialogId(button) != Dlg::kCloseButton && DialogId(button) != Dlg::kClearButton)
      button->setEnabled(m.IsEnabled(DialogId(button)) &&
                         (DialogId(button) != Dlg::kAddButton || m_QuantityGuard->Refusal().empty()));
  m_Refreshing = false;
}

namespace qmui {
// Each factory is registered under a model type and casts to that same type without a check, so
// type and cast must be changed together. This must run before the host is asked for either form.
void RegisterOptionEventForms() {
  RegisterPageForm(typeid(CExerciseAssignExpireDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CExerciseAssignExpireForm(static_cast<CExerciseAssignExpireDlg&>(model), parent));
  });
  RegisterPageForm(typeid(CExerciseAssignExpire2Dlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(
        new CExerciseAssignExpire2Form(static_cast<CExerciseAssignExpire2Dlg&>(model), parent));
  });
}
}  // namespace qmui
