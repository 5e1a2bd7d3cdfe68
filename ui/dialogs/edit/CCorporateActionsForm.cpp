/*
 * Builds the corporate actions window over CCorporateActionsDlg and keeps the two in step. Typing,
 * choices, selections and buttons go to a handler of the model, then AfterInput calls Refresh,
 * which writes the model's state back into the widgets, and moves the focus if the model asks for
 * it. A date change only stores the date in the model. Refresh raises m_Refreshing and blocks
 * signals so that its own writes do not return as user input. The dialog ids given to the controls
 * tie each one to its text and enabled state in the model.
 */
#include "ui/dialogs/edit/CCorporateActionsForm.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/HTable.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/LinkButtons.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CCorporateActionsDlg;
// Model texts are UTF-8 as far as this form is concerned: fromStdString decodes them so, and
// toStdString in MakeEdit encodes them so on the way back.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Puts the list's selection on the storage row (-1 none) without telling
// anybody.
void SelectListRow(GCheckListCtrl* list, int row) {
  // View items and storage rows are numbered apart, so each item is asked for its storage row
  // through GetRowIndex. The selection spans every column of the matching item; when nothing
  // matches it stays empty and the list ends up with no selection.
  QItemSelection selection;
  for (int item = 0; item < list->GetRowCount(); ++item)
    if (list->GetRowIndex(item) == row)
      selection.select(list->model()->index(item, 0),
                       list->model()->index(item, list->model()->columnCount() - 1));
  // A selection that already stands is left alone. ClearAndSelect replaces the old one, so an
  // empty selection clears the list.
  if (list->selectionModel()->selection() != selection)
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The storage row of the list's selected item; -1 none.
int SelectedListRow(GCheckListCtrl* list) {
  // The lists allow a single selection, so the set holds one item at most and its first element is
  // the answer.
  std::set<int> items;
  list->GetSelectedItems(items);
  return items.empty() ? -1 : list->GetRowIndex(*items.begin());
}

// Brings a combo to the given texts and current index. The items are rebuilt only when a text or
// the count differs, so an ordinary refresh leaves the combo untouched. Callers block the combo's
// signals first, since clear, addItem and setCurrentIndex can all emit.
void SyncItems(QComboBox* combo, const std::vector<std::string>& texts, int index) {
  // The counts are compared first, and the loop stops at the first difference, so texts is never
  // indexed past its end.
  bool same = combo->count() == static_cast<int>(texts.size());
  for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == Q(texts[static_cast<size_t>(i)]);
  if (!same) {
    combo->clear();
    for (const std::string& text : texts) combo->addItem(Q(text));
  }
  // The first addItem to an empty combo makes item 0 current, so the index is settled after the
  // rebuild. An index of -1 then leaves the combo with nothing chosen.
  if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

// Drops the number of each pair and keeps the order, so a position in the combo is the same
// position in the model's items.
std::vector<std::string> Texts(const std::vector<std::pair<int, std::string>>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.second);
  return texts;
}
}  // namespace

// Creates the controls, then connects them, then fills them with the first Refresh. That order
// matters: Refresh uses every member pointer, m_Edits and m_Buttons, and the tab order looks
// controls up by the ids set here.
CCorporateActionsForm::CCorporateActionsForm(CCorporateActionsDlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  auto* instruction = new QLabel(Q(model.Text(Dlg::kInstruction)), this);
  SetDialogId(instruction, Dlg::kInstruction);
  instruction->setWordWrap(true);
  top->addWidget(instruction);

  // The symbols.
  auto* summaryBox = new QGroupBox(tr("Summary - Select a symbol to see the details:"), this);
  auto* summaryLayout = new QVBoxLayout(summaryBox);
  m_Summary = new GCheckListCtrl(summaryBox);
  SetDialogId(m_Summary, Dlg::kSummaryList);
  m_Summary->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Summary->setSelectionMode(QAbstractItemView::SingleSelection);
  m_Summary->InsertColumn(Dlg::kSumCount, tr("Action(s)"), Qt::AlignRight, 90, kSortInteger);
  m_Summary->InsertColumn(Dlg::kSumApplied, tr("Applied"), Qt::AlignLeft, 90, kSortText);
  m_Summary->InsertColumn(Dlg::kSumSymbol, tr("Symbol"), Qt::AlignLeft, 90, kSortText);
  m_Summary->InsertColumn(Dlg::kSumType, tr("Type"), Qt::AlignLeft, 90, kSortText);
  m_Summary->InsertColumn(Dlg::kSumDescription, tr("Description"), Qt::AlignLeft, 300, kSortText);
  summaryLayout->addWidget(m_Summary);
  top->addWidget(summaryBox, 2);

  // The selected symbol's actions.
  auto* detailsBox = new QGroupBox(tr("Details - Select an action to edit the details:"), this);
  auto* detailsLayout = new QVBoxLayout(detailsBox);
  m_Details = new GCheckListCtrl(detailsBox);
  SetDialogId(m_Details, Dlg::kDetailsList);
  m_Details->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Details->setSelectionMode(QAbstractItemView::SingleSelection);
  struct Column {
    const char* heading;
    int kind;
  };
  // The position of an entry is its column number, so the order must match the cells of the
  // model's detail rows. There are sixteen entries; a larger kDetailColumns would leave the extra
  // ones with a null heading.
  const Column columns[Dlg::kDetailColumns] = {
      {"CA Date", kSortDate},       {"Seq. #", kSortInteger},         {"CA #", kSortInteger},
      {"Applied", kSortText},       {"Action", kSortText},            {"Old Quantity", kSortNumber},
      {"Old Symbol", kSortText},    {"Old Cost Basis", kSortNumber},  {"New Quantity", kSortNumber},
      {"New Symbol", kSortText},    {"New Cost Basis", kSortNumber},  {"Fraction Mgmt.", kSortText},
      {"Price of Close", kSortNumber}, {"Record Date", kSortDate},    {"Change Date", kSortDate},
      {"Action Note", kSortText}};
  for (int c = 0; c < Dlg::kDetailColumns; ++c) {
    const int kind = columns[c].kind;
    // Dates are centred, text goes left and numbers go right. "Old Quantity", for example, is
    // kSortNumber, so it is right-aligned and 85 wide, while "Action" is text, left-aligned and
    // 100 wide.
    const Qt::Alignment align = kind == kSortDate ? Qt::AlignHCenter
                                : (kind == kSortText ? Qt::AlignLeft : Qt::AlignRight);
    m_Details->InsertColumn(c, tr(columns[c].heading), align, kind == kSortText ? 100 : 85, kind);
  }
  detailsLayout->addWidget(m_Details);
  top->addWidget(detailsBox, 2);

  // The entry fields.
  auto* entryBox = new QGroupBox(tr("Add/Modify Details:"), this);
  auto* grid = new QGridLayout(entryBox);
  auto label = [entryBox](const QString& text) { return new QLabel(text, entryBox); };
  m_CaDate = new GDateCell(entryBox);
  m_RecordDate = new GDateCell(entryBox);
  SetDialogId(m_CaDate, Dlg::kCaDate);
  SetDialogId(m_RecordDate, Dlg::kRecordDate);
  const COleDateTime first = HDateTimeToOleDate(m.FirstDate());
  const COleDateTime last = HDateTimeToOleDate(m.LastDate());
  // The range is set before the change handlers are attached further down, so setting it cannot
  // reach the model.
  for (GDateCell* date : {m_CaDate, m_RecordDate}) date->SetRange(first, last);
  grid->addWidget(label(tr("CA Date")), 0, 0);
  grid->addWidget(m_CaDate, 0, 1);
  grid->addWidget(label(tr("Seq. #:")), 0, 2);
  grid->addWidget(MakeEdit(Dlg::kSeqEdit, 3, true), 0, 3);
  grid->addWidget(label(tr("CA #:")), 0, 4);
  QLineEdit* caNumber = MakeEdit(Dlg::kCaNumEdit, 10, true);
  // The user cannot type here, but the field is still in m_Edits, so Refresh fills it from the
  // model like the others.
  caNumber->setReadOnly(true);
  grid->addWidget(caNumber, 0, 5);

  grid->addWidget(label(tr("Action")), 1, 0);
  m_Action = MakeCombo(Dlg::kActionCombo);
  grid->addWidget(m_Action, 1, 1);
  grid->addWidget(label(tr("Record Date")), 1, 2);
  grid->addWidget(m_RecordDate, 1, 3, 1, 3);

  grid->addWidget(label(tr("Action Note")), 2, 0);
  grid->addWidget(MakeEdit(Dlg::kNoteEdit, static_cast<int>(Dlg::kNoteLimit), false), 2, 1, 1, 5);

  // "each [old] of [old symbol] into [new] of [new symbol]"
  auto* ratio = new QHBoxLayout;
  ratio->addWidget(label(tr("each")));
  ratio->addWidget(MakeEdit(Dlg::kOldQtyEdit, static_cast<int>(Dlg::kQuantityLimit), true));
  ratio->addWidget(label(tr("of")));
  m_OldSymbol = MakeCombo(Dlg::kOldSymbolCombo);
  ratio->addWidget(m_OldSymbol, 1);
  ratio->addWidget(label(tr("into")));
  ratio->addWidget(MakeEdit(Dlg::kNewQtyEdit, static_cast<int>(Dlg::kQuantityLimit), true));
  ratio->addWidget(label(tr("of")));
  m_NewSymbol = MakeCombo(Dlg::kNewSymbolCombo);
  ratio->addWidget(m_NewSymbol, 1);
  grid->addWidget(label(tr("Old Quantity / New Quantity")), 3, 0);
  // The ratio row has no parent widget until now; adding it to the grid moves its edits and combos
  // into the entry box.
  grid->addLayout(ratio, 3, 1, 1, 5);

  grid->addWidget(label(tr("Cost Basis Allocation %")), 4, 0);
  grid->addWidget(label(tr("Old Symbol:")), 4, 2);
  grid->addWidget(MakeEdit(Dlg::kOldPercentEdit, 12, true), 4, 3);
  grid->addWidget(label(tr("New Symbol:")), 4, 4);
  grid->addWidget(MakeEdit(Dlg::kNewPercentEdit, 12, true), 4, 5);

  grid->addWidget(label(tr("Fraction Management")), 5, 0);
  m_Fraction = MakeCombo(Dlg::kFractionCombo);
  grid->addWidget(m_Fraction, 5, 1);
  grid->addWidget(label(tr("Price of Close or Return of Capital")), 5, 2, 1, 2);
  grid->addWidget(MakeEdit(Dlg::kPriceEdit, 20, true), 5, 4, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setColumnStretch(5, 1);
  top->addWidget(entryBox);

  // The help link and the buttons.
  auto* buttons = new QHBoxLayout;
  m_Help = new GFontButton(80, this);
  m_Help->setText(tr("(Click here for help)"));
  SetDialogId(m_Help, Dlg::kHelpLink);
  m_Help->setFocusPolicy(Qt::StrongFocus);
  connect(m_Help, &QAbstractButton::clicked, this, [this] { m.OnHelpLink(); });
  buttons->addWidget(m_Help);
  buttons->addStretch(1);
  struct ButtonEntry {
    int id;
    const char* text;
    void (CCorporateActionsDlg::*operation)();
  };
  // Each entry pairs a control id and caption with the model operation its button runs, in order
  // from left to right. The shortcut letters E, A, M, P, D and C are all different and should stay
  // so.
  const ButtonEntry entries[] = {{Dlg::kClearButton, "Cl&ear", &CCorporateActionsDlg::OnClear},
                                 {Dlg::kAddButton, "&Add", &CCorporateActionsDlg::OnAdd},
                                 {Dlg::kModifyButton, "&Modify", &CCorporateActionsDlg::OnModify},
                                 {Dlg::kApplyButton, "A&pply CA", &CCorporateActionsDlg::OnApplyCA},
                                 {Dlg::kDeleteButton, "&Delete", &CCorporateActionsDlg::OnDelete},
                                 {Dlg::kCloseButton, "&Close", &CCorporateActionsDlg::OnClose}};
  for (const ButtonEntry& entry : entries) {
    auto* button = new QPushButton(tr(entry.text), this);
    SetDialogId(button, entry.id);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an entry
    // field would then press one of them.
    button->setAutoDefault(false);
    // The member pointer is copied because the lambda outlives both the loop variable and the
    // local table.
    const auto operation = entry.operation;
    connect(button, &QPushButton::clicked, this, [this, operation] { Act(operation); });
    buttons->addWidget(button);
    m_Buttons.push_back(button);
  }
  top->addLayout(buttons);
  // Each dimension takes the larger value: a size hint of 950 by 600 gives a window of 950 by 640.
  resize(sizeHint().expandedTo(QSize(900, 640)));

  // What the user does.
  connect(m_Summary->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SummarySelectionChanged(); });
  connect(m_Details->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { DetailSelectionChanged(); });
  // The combos use activated, which Qt emits for a user's choice but not for setCurrentIndex, even
  // when the same item is chosen again.
  connect(m_Action, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnActionSelected(index);
    AfterInput();
  });
  connect(m_Fraction, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnFractionSelected(index);
    AfterInput();
  });
  connect(m_OldSymbol, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnOldSymbolSelected(index);
    AfterInput();
  });
  connect(m_NewSymbol, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnNewSymbolSelected(index);
    AfterInput();
  });
  // Refresh writes the date cells without a signal blocker, so m_Refreshing is what keeps those
  // writes from going back to the model. No AfterInput follows a date change, so the other
  // controls are not redrawn.
  m_CaDate->SetOnChange([this] {
    if (!m_Refreshing) m.SetCaDate(DateTimeCtrlToHDateTime(*m_CaDate));
  });
  m_RecordDate->SetOnChange([this] {
    if (!m_Refreshing) m.SetRecordDate(DateTimeCtrlToHDateTime(*m_RecordDate));
  });

  // Tab follows the layout: the lists, the fields row by row, the link and
  // the buttons.
  std::vector<QWidget*> order = {m_Summary, m_Details, m_CaDate};
  // Most of these controls have no member of their own and are found by id, so each id must
  // already be set on its control.
  for (int id : {Dlg::kSeqEdit, Dlg::kCaNumEdit, Dlg::kActionCombo, Dlg::kRecordDate, Dlg::kNoteEdit,
                 Dlg::kOldQtyEdit, Dlg::kOldSymbolCombo, Dlg::kNewQtyEdit, Dlg::kNewSymbolCombo,
                 Dlg::kOldPercentEdit, Dlg::kNewPercentEdit, Dlg::kFractionCombo, Dlg::kPriceEdit})
    order.push_back(FindDialogControl(this, id));
  order.push_back(m_Help);
  for (QPushButton* button : m_Buttons) order.push_back(button);
  // setTabOrder places the second widget right after the first, so the chain has to be linked from
  // front to back.
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  Refresh();
  m_Summary->setFocus();
}

// Creates an edit tied to the model's text of the same id. It listens to textEdited, which Qt
// emits for typing but not for setText, so Refresh can rewrite the field without setting off
// another round.
QLineEdit* CCorporateActionsForm::MakeEdit(int id, int maxLength, bool rightAligned) {
  auto* edit = new QLineEdit(this);
  SetDialogId(edit, id);
  edit->setMaxLength(maxLength);
  if (rightAligned) edit->setAlignment(Qt::AlignRight);
  // Only these two fields are checked when the focus leaves them; eventFilter sends each to its
  // own model handler.
  if (id == Dlg::kSeqEdit || id == Dlg::kPriceEdit) edit->installEventFilter(this);
  connect(edit, &QLineEdit::textEdited, this, [this, id, edit](const QString& text) {
    // The model may hand back a different text, and setText moves the caret to the end. The old
    // place is restored, cut to the new length: a caret at 5 in a text shortened to 3 characters
    // goes to 3.
    const int caret = edit->cursorPosition();
    m.OnTextEdited(id, text.toStdString());
    AfterInput();
    edit->setCursorPosition(std::min(caret, static_cast<int>(edit->text().size())));
  });
  m_Edits.push_back(edit);
  return edit;
}

// Leaves the signal unconnected, as every combo has its own model handler; the constructor
// connects them.
QComboBox* CCorporateActionsForm::MakeCombo(int id) {
  auto* combo = new QComboBox(this);
  SetDialogId(combo, id);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return combo;
}

// Passes the loss of focus on to the model for the two filtered edits. Disabling a focused edit
// during Refresh also takes its focus away, and the m_Refreshing test keeps that from counting as
// the user leaving the field.
bool CCorporateActionsForm::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && event->type() == QEvent::FocusOut && !m_Refreshing) {
    // A refusal's message box takes the focus too: its field is checked once.
    const int id = DialogId(edit);
    if (id == Dlg::kSeqEdit)
      m.OnSeqFocusLost();
    else if (id == Dlg::kPriceEdit)
      m.OnPriceFocusLost();
    AfterInput();
  }
  // The event is only watched here; the base class decides whether it goes on to the edit.
  return GDialog::eventFilter(watched, event);
}

void CCorporateActionsForm::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// Refresh comes before the focus move because a disabled widget cannot take the focus, and the
// refresh may be what enables the field.
void CCorporateActionsForm::AfterInput() {
  Refresh();
  // An id of 0 means no request. The text of an edit is selected whole, so that typing replaces
  // it.
  if (const int id = m.TakeFocusRequest())
    if (QWidget* field = FindDialogControl(this, id)) {
      field->setFocus();
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
}

// Runs one model operation for a button. If the operation ended the model, the window closes with
// the matching result and is not refreshed; otherwise the new state is shown.
void CCorporateActionsForm::Act(void (CCorporateActionsDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  AfterInput();
}

void CCorporateActionsForm::reject() {
  // Escape and the window's close box arrive here. The model is told to close only if it has not
  // ended already, so it does not get OnClose twice.
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

void CCorporateActionsForm::SummarySelectionChanged() {
  // Selection changes made by Refresh are not the user's. For a real change the storage row is
  // passed on, or -1 when nothing is selected.
  if (m_Refreshing) return;
  m.OnSummarySelected(SelectedListRow(m_Summary));
  AfterInput();
}

void CCorporateActionsForm::DetailSelectionChanged() {
  if (m_Refreshing) return;
  m.OnDetailSelected(SelectedListRow(m_Details));
  AfterInput();
}

void CCorporateActionsForm::RefreshLists() {
  // The rows last shown are kept as a copy, and the list is filled again only when the model's
  // rows differ from it. Typing in a field therefore does not rebuild the lists.
  if (m.SummaryRows() != m_ShownSummary) {
    m_ShownSummary = m.SummaryRows();
    HTable rows;
    for (const auto& row : m_ShownSummary) rows.push_back(row);
    m_Summary->SetRows(&rows);
  }
  // Only the cells of a detail row are shown and compared; a change elsewhere in the row does not
  // refill the list.
  std::vector<std::vector<std::string>> details;
  for (const auto& row : m.DetailRows()) details.push_back(row.cells);
  if (details != m_ShownDetails) {
    m_ShownDetails = details;
    HTable rows;
    for (const auto& row : m_ShownDetails) rows.push_back(row);
    m_Details->SetRows(&rows);
  }
  // The selection comes last because the model's row numbers refer to the rows just set.
  SelectListRow(m_Summary, m.SelectedSummaryRow());
  SelectListRow(m_Details, m.SelectedDetailRow());
}

// Writes the whole state of the model into the widgets. The flag stays up until the last line, so
// a return added in between would leave the selection, date and focus handlers ignoring the user.
void CCorporateActionsForm::Refresh() {
  m_Refreshing = true;
  {
    // The inner block ends the blocking as soon as both lists are filled and selected.
    const QSignalBlocker b1(m_Summary->selectionModel()), b2(m_Details->selectionModel());
    RefreshLists();
  }
  for (QLineEdit* edit : m_Edits) {
    const int id = DialogId(edit);
    // Equal text is not set again, since setText would move the caret and drop the undo history.
    if (edit->text() != Q(m.Text(id))) edit->setText(Q(m.Text(id)));
    edit->setEnabled(m.IsEnabled(id));
  }
  {
    const QSignalBlocker b1(m_Action), b2(m_Fraction), b3(m_OldSymbol), b4(m_NewSymbol);
    SyncItems(m_Action, Texts(m.ActionItems()), m.ActionIndex());
    SyncItems(m_Fraction, Texts(m.FractionItems()), m.FractionIndex());
    // Both symbol combos offer the same items and differ only in their index.
    SyncItems(m_OldSymbol, m.SymbolItems(), m.OldSymbolIndex());
    SyncItems(m_NewSymbol, m.SymbolItems(), m.NewSymbolIndex());
    for (QComboBox* combo : {m_Action, m_Fraction, m_OldSymbol, m_NewSymbol})
      combo->setEnabled(m.IsEnabled(DialogId(combo)));
  }
  HDateTimeToDateTimeCtrl(*m_CaDate, m.CaDate());
  HDateTimeToDateTimeCtrl(*m_RecordDate, m.RecordDate());
  m_CaDate->setEnabled(m.IsEnabled(Dlg::kCaDate));
  m_RecordDate->setEnabled(m.IsEnabled(Dlg::kRecordDate));
  // Close is left out, so the model's enabled states never shut the user in.
  for (QPushButton* button : m_Buttons)
    if (DialogId(button) != Dlg::kCloseButton) button->setEnabled(m.IsEnabled(DialogId(button)));
  m_Refreshing = false;
}

namespace qmui {
void RegisterCorporateActionsForm() {
  // The cast is unchecked. It relies on the host calling this factory only for a model of the type
  // registered here.
  RegisterPageForm(typeid(CCorporateActionsDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CCorporateActionsForm(static_cast<CCorporateActionsDlg&>(model), parent));
  });
}
}  // namespace qmui
