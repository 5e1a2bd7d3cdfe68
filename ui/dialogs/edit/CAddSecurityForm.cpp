/*
 * Shows and edits securities on behalf of a CAddSecurityDlg model: a symbol list, its equivalents
 * and the detail fields of the selection. The model owns the state, and controls are tied to it by
 * dialog ids, which it is asked for texts, enabled and read-only states. User actions call a model
 * operation and, where the display may change, Refresh then redraws the form from the model.
 * m_Refreshing marks that redraw, so the handlers that could be triggered by it do nothing.
 * Buttons run through Act, which also closes the form once the model has ended.
 */
#include "ui/dialogs/edit/CAddSecurityForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/HTable.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "ui/controls/ComboBoxes.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/ReadOnlyLook.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/NumberFieldGuard.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CAddSecurityDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Repacks the model's rows as the HTable that the list controls take, keeping their order so that
// row numbers still match the model's.
HTable TableOf(const std::vector<std::vector<std::string>>& rows) {
  HTable table;
  for (const auto& row : rows) table.push_back(row);
  return table;
}
}  // namespace

// Builds the controls from top to bottom, connects them, and fills them with a first Refresh.
// MakeEdit, MakeCombo and the button loop must have run by then, since Refresh walks m_Edits and
// m_Buttons and uses the boxes directly.
CAddSecurityForm::CAddSecurityForm(CAddSecurityDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  // The mode.
  auto* modes = new QHBoxLayout;
  modes->addWidget(new QLabel(tr("Dialog Mode:"), this));
  m_View = new QRadioButton(tr("View"), this);
  m_Edit = new QRadioButton(tr("Edit"), this);
  m_New = new QRadioButton(tr("New"), this);
  SetDialogId(m_View, Dlg::kViewRadio);
  SetDialogId(m_Edit, Dlg::kEditRadio);
  SetDialogId(m_New, Dlg::kNewRadio);
  for (QRadioButton* radio : {m_View, m_Edit, m_New}) modes->addWidget(radio);
  modes->addStretch(1);
  top->addLayout(modes);

  // The symbols and their equivalents.
  auto* symbolsBox = new QGroupBox(tr("Symbols:"), this);
  SetDialogId(symbolsBox, 1274);
  auto* symbolsLayout = new QVBoxLayout(symbolsBox);
  auto* note = new QLabel(tr("Select a row to view details.  Select \"Update\" to refresh details.  QM applies "
                             "corrections and unifies \"Equivalent\" securities as one symbol."),
                          symbolsBox);
  note->setWordWrap(true);
  symbolsLayout->addWidget(note);
  m_Symbols = new GCheckListCtrl(symbolsBox);
  SetDialogId(m_Symbols, Dlg::kSymbolList);
  // Whole rows are selected, in keeping with the model, which stores the selection as a set of row
  // numbers.
  m_Symbols->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Symbols->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_Symbols->InsertColumn(0, tr("Verified"), Qt::AlignLeft, 55, kSortText);
  m_Symbols->InsertColumn(1, tr("Symbol"), Qt::AlignLeft, 75, kSortText);
  m_Symbols->InsertColumn(2, tr("Source"), Qt::AlignLeft, 70, kSortText);
  m_Symbols->InsertColumn(3, tr("Type"), Qt::AlignLeft, 90, kSortText);
  m_Symbols->InsertColumn(4, tr("Description"), Qt::AlignLeft, 185, kSortText);
  m_Symbols->InsertColumn(5, tr("CUSIP/ID"), Qt::AlignLeft, 75, kSortText);
  // Quantities sort as integers; as text, "10" would come before "9".
  m_Symbols->InsertColumn(6, tr("Qty"), Qt::AlignRight, 55, kSortInteger);
  m_Symbols->InsertColumn(7, QString(), Qt::AlignRight, 0, kSortText);
  m_Symbols->setColumnHidden(7, true);
  m_Symbols->setMinimumHeight(200);
  symbolsLayout->addWidget(m_Symbols, 3);
  auto* underList = new QHBoxLayout;
  underList->addWidget(new QLabel(tr("Equivalent Symbols:"), symbolsBox));
  underList->addStretch(1);
  m_Count = new QLabel(tr("0 symbols"), symbolsBox);
  m_Count->setAlignment(Qt::AlignRight);
  SetDialogId(m_Count, Dlg::kCountText);
  underList->addWidget(m_Count);
  symbolsLayout->addLayout(underList);
  m_Equivalents = new GCheckListCtrl(symbolsBox);
  SetDialogId(m_Equivalents, Dlg::kEquivalentList);
  m_Equivalents->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Equivalents->InsertColumn(0, tr("Symbol"), Qt::AlignLeft, 85, kSortText);
  m_Equivalents->InsertColumn(1, tr("Source"), Qt::AlignLeft, 115, kSortText);
  m_Equivalents->InsertColumn(2, tr("Description"), Qt::AlignLeft, 185, kSortText);
  m_Equivalents->InsertColumn(3, tr("CUSIP/ID"), Qt::AlignLeft, 90, kSortText);
  m_Equivalents->setMinimumHeight(80);
  m_Equivalents->setMaximumHeight(110);
  symbolsLayout->addWidget(m_Equivalents, 1);
  top->addWidget(symbolsBox, 1);

  auto* groups = new QHBoxLayout;
  // The symbol's details.
  auto* details = new QGroupBox(tr("Symbol Details:"), this);
  SetDialogId(details, 1447);
  auto* detailRows = new QGridLayout(details);
  detailRows->addWidget(new QLabel(tr("Display Symbol"), details), 0, 0);
  // MakeEdit parents the field to the form; adding it to this layout moves it into the group box.
  // The pointer needs no keeping, as Refresh finds the field in m_Edits by its id.
  detailRows->addWidget(MakeEdit(Dlg::kSymbolEdit, static_cast<int>(Dlg::kSymbolLimit)), 0, 1);
  m_Research = new QPushButton(tr("Research Symbol"), details);
  SetDialogId(m_Research, Dlg::kResearchButton);
  m_Research->setFlat(true);
  {
    QPalette palette = m_Research->palette();
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 255));
    m_Research->setPalette(palette);
  }
  detailRows->addWidget(m_Research, 1, 0);
  detailRows->addWidget(MakeEdit(Dlg::kResearchEdit, static_cast<int>(Dlg::kResearchLimit)), 1, 1);
  detailRows->addWidget(new QLabel(tr("Type"), details), 2, 0);
  m_Type = MakeCombo(Dlg::kTypeCombo, false);
  detailRows->addWidget(m_Type, 2, 1);
  detailRows->addWidget(new QLabel(tr("Description"), details), 3, 0);
  detailRows->addWidget(MakeEdit(Dlg::kDescriptionEdit, static_cast<int>(Dlg::kDescriptionLimit)), 3, 1);
  detailRows->addWidget(new QLabel(tr("CUSIP/ID"), details), 4, 0);
  detailRows->addWidget(MakeEdit(Dlg::kCusipEdit, static_cast<int>(Dlg::kCusipLimit)), 4, 1);
  detailRows->setRowStretch(5, 1);
  groups->addWidget(details, 1);

  // The option fields.
  auto* options = new QGroupBox(tr("Options:"), this);
  SetDialogId(options, 1448);
  auto* optionRows = new QGridLayout(options);
  auto* optionNote =
      new QLabel(tr("Note: To use Exercise/Assign, you must provide the underlying stock and other required fields."),
                 options);
  optionNote->setWordWrap(true);
  optionRows->addWidget(optionNote, 0, 0, 1, 2);
  optionRows->addWidget(new QLabel(tr("Underlying"), options), 1, 0);
  m_Underlying = MakeCombo(Dlg::kUnderlyingCombo, true);
  m_Underlying->SetSorted(true);
  optionRows->addWidget(m_Underlying, 1, 1);
  optionRows->addWidget(new QLabel(tr("Description"), options), 2, 0);
  optionRows->addWidget(MakeEdit(Dlg::kUnderlyingDescEdit, 100), 2, 1);
  optionRows->addWidget(new QLabel(tr("Expiration"), options), 3, 0);
  m_Expiration = new GDateCell(options);
  SetDialogId(m_Expiration, Dlg::kExpirationDate);
  m_Expiration->SetRange(COleDateTime(1900, 1, 1, 0, 0, 0), COleDateTime(9999, 12, 31, 0, 0, 0));
  optionRows->addWidget(m_Expiration, 3, 1);
  optionRows->addWidget(new QLabel(tr("Strike Price"), options), 4, 0);
  optionRows->addWidget(MakeEdit(Dlg::kStrikeEdit, 32, true), 4, 1);
  optionRows->addWidget(new QLabel(tr("Contract Size"), options), 5, 0);
  optionRows->addWidget(MakeEdit(Dlg::kContractSizeEdit, 32, true), 5, 1);
  m_Leap = new QCheckBox(tr("&Leap"), options);
  m_Leap->setLayoutDirection(Qt::RightToLeft);
  SetDialogId(m_Leap, Dlg::kLeapCheck);
  optionRows->addWidget(m_Leap, 6, 1, Qt::AlignLeft);
  groups->addWidget(options, 1);

  // Currency, conversion, futures and FOREX.
  auto* money = new QGroupBox(tr("Currency, Currency Conversion, Futures && FOREX:"), this);
  SetDialogId(money, 1309);
  auto* moneyRows = new QGridLayout(money);
  moneyRows->addWidget(new QLabel(tr("Lot Size"), money), 0, 0);
  moneyRows->addWidget(MakeEdit(Dlg::kLotSizeEdit, 32, true), 0, 1);
  moneyRows->addWidget(new QLabel(tr("Multiplier"), money), 1, 0);
  moneyRows->addWidget(MakeEdit(Dlg::kMultiplierEdit, 32, true), 1, 1);
  moneyRows->addWidget(new QLabel(tr("Currency"), money), 2, 0);
  auto* pair = new QHBoxLayout;
  m_Base = MakeCombo(Dlg::kBaseCurrencyCombo, true);
  m_Currency = MakeCombo(Dlg::kCurrencyCombo, true);
  // MakeCombo sets no length limit, so the currency limit is put on the line edits of these two
  // boxes here.
  for (CEnumComboBox* combo : {m_Base, m_Currency}) {
    combo->SetSorted(true);
    combo->lineEdit()->setMaxLength(static_cast<int>(Dlg::kCurrencyLimit));
  }
  pair->addWidget(m_Base, 1);
  auto* slash = new QLabel(QStringLiteral("/"), money);
  SetDialogId(slash, 1941);
  pair->addWidget(slash);
  pair->addWidget(m_Currency, 1);
  moneyRows->addLayout(pair, 2, 1);
  moneyRows->addWidget(new QLabel(tr("Currency Description"), money), 3, 0);
  moneyRows->addWidget(MakeEdit(Dlg::kCurrencyDescEdit, 30), 3, 1);
  moneyRows->addWidget(new QLabel(tr("Conversion Rate"), money), 4, 0);
  moneyRows->addWidget(MakeEdit(Dlg::kConversionRateEdit, 32, true), 4, 1);
  moneyRows->setRowStretch(5, 1);
  groups->addWidget(money, 1);
  top->addLayout(groups);

  // The buttons.
  auto* buttons = new QHBoxLayout;
  // One row per button: its id, its label and the model operation a click runs through Act. Add
  // and Save share OnAddOrSave, which is not told which of the two was pressed.
  struct ButtonEntry {
    int id;
    const char* text;
    void (CAddSecurityDlg::*operation)();
  };
  const ButtonEntry entries[] = {{Dlg::kAddButton, "&Add", &CAddSecurityDlg::OnAddOrSave},
                                 {Dlg::kSaveButton, "&Save", &CAddSecurityDlg::OnAddOrSave},
                                 {Dlg::kDeleteButton, "&Delete", &CAddSecurityDlg::OnDeleteSymbols},
                                 {Dlg::kUpdateAllButton, "Update All", &CAddSecurityDlg::OnUpdateAll},
                                 {Dlg::kClearButton, "Cl&ear", &CAddSecurityDlg::OnClear},
                                 {Dlg::kCloseButton, "&Close", &CAddSecurityDlg::OnClose}};
  for (const ButtonEntry& entry : entries) {
    auto* button = new QPushButton(tr(entry.text), this);
    SetDialogId(button, entry.id);
    // Push buttons in a dialog are auto-default, so the focused one would take over Enter. With
    // that off, Enter stays with the default button set after the loop.
    button->setAutoDefault(false);
    // The pointer is copied because the lambda outlives both the loop variable and the entries
    // array.
    const auto operation = entry.operation;
    connect(button, &QPushButton::clicked, this, [this, operation] { Act(operation); });
    buttons->addWidget(button);
    m_Buttons.push_back(button);
  }
  // The first entry of the table is Add, so reordering the table changes the default button.
  m_Buttons.front()->setDefault(true);
  // Position 4 lies behind Add, Save, Delete and Update All, so the stretch pushes Clear and Close
  // to the right edge.
  buttons->insertStretch(4, 1);
  top->addLayout(buttons);
  // Room for the list and the three groups under it.
  resize(sizeHint().expandedTo(QSize(960, 720)));

  // What the user does.
  connect(m_View, &QRadioButton::clicked, this, [this] { m.OnModeClicked(Dlg::kModeView), Refresh(); });
  connect(m_Edit, &QRadioButton::clicked, this, [this] { m.OnModeClicked(Dlg::kModeEdit), Refresh(); });
  connect(m_New, &QRadioButton::clicked, this, [this] { m.OnModeClicked(Dlg::kModeNew), Refresh(); });
  // The connection belongs to the selection model the list has now; giving the view another model
  // later would replace that object and end the notifications.
  connect(m_Symbols->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ListSelectionChanged(); });
  // activated fires only for a choice by the user, so no m_Refreshing check is needed. The model
  // gets the type stored as item data, not the row.
  connect(m_Type, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnTypeSelected(m_Type->itemData(index).toInt());
    Refresh();
  });
  connect(m_Underlying, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnUnderlyingSelected(m_Underlying->itemText(index).toStdString());
    Refresh();
  });
  // The two currency boxes are sorted, so a row in the box is not an index into CurrencyItems. If
  // the model holds USD, CAD and the box shows CAD first, choosing row 0 gives the text "CAD",
  // found at position 1, and 1 is what the model receives. A text not found in the items is
  // ignored.
  for (CEnumComboBox* combo : {m_Base, m_Currency}) {
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo](int index) {
      const auto& items = m.CurrencyItems();
      const auto it = std::find(items.begin(), items.end(), combo->itemText(index).toStdString());
      if (it == items.end()) return;
      const int position = static_cast<int>(it - items.begin());
      if (combo == m_Currency)
        m.OnCurrencySelected(position);
      else
        m.OnBaseSelected(position);
      Refresh();
    });
  }
  // The date and the leap mark are written by Refresh too, and the check keeps those writes from
  // returning to the model as edits.
  m_Expiration->SetOnChange([this] {
    if (!m_Refreshing) m.SetExpiration(DateTimeCtrlToHDateTime(*m_Expiration));
  });
  connect(m_Leap, &QCheckBox::toggled, this, [this](bool on) {
    if (!m_Refreshing) m.SetLeap(on);
  });
  connect(m_Research, &QPushButton::clicked, this, [this] { m.OnResearchSymbol(); });

  Refresh();
  // Done after Refresh, which sets the enabled states: a disabled field could not take the focus.
  if (QWidget* symbol = FindDialogControl(this, Dlg::kSymbolEdit)) symbol->setFocus();
}

// Creates a line edit bound to the model by its id and adds it to m_Edits, which is how Refresh
// reaches it. rightAligned means more than the alignment: it marks a number field, which also gets
// a guard with the model's own refusal check.
QLineEdit* CAddSecurityForm::MakeEdit(int id, int maxLength, bool rightAligned) {
  auto* edit = new QLineEdit(this);
  SetDialogId(edit, id);
  edit->setMaxLength(maxLength);
  if (rightAligned) {
    edit->setAlignment(Qt::AlignRight);
    m_NumericEdits.push_back(edit);
  }
  // Only these two fields have work to do when the focus leaves them; eventFilter picks them out
  // by the same ids.
  if (id == Dlg::kSymbolEdit || id == Dlg::kResearchEdit) edit->installEventFilter(this);
  // Every key reaches the field. What is no number in a number field, and a
  // symbol longer than its limit, is refused naming the field when the user
  // leaves it, the text kept as typed.
  if (rightAligned) {
    // The dialog's own check: what the field does not take is refused with
    // the field's message and its range (an empty field is left alone here).
    NumberFieldGuard::Rule rule{true, false, 0};
    // The id is captured by value, so each number field keeps its own check after MakeEdit
    // returns. An empty result means there is nothing to refuse.
    rule.check = [id](const std::string& text) { return text.empty() ? std::string() : Dlg::FieldRefusal(id, text); };
    NumberFieldGuard::Watch(edit, rule);
  }
  if (id == Dlg::kSymbolEdit) NumberFieldGuard::Watch(edit, {false, false, Dlg::kSymbolLimit});
  // The caret is read before the model call because Refresh may replace the text, which sends the
  // caret to the end. It is then put back, but not past the new end: a caret at 5 in a text the
  // model cut to 3 characters goes to 3.
  connect(edit, &QLineEdit::textEdited, this, [this, id, edit](const QString& text) {
    const int caret = edit->cursorPosition();
    m.OnTextEdited(id, text.toStdString());
    Refresh();
    edit->setCursorPosition(std::min(caret, static_cast<int>(edit->text().size())));
  });
  m_Edits.push_back(edit);
  return edit;
}

// Creates a box bound to the model by its id. Only typing is connected here; the constructor
// connects the choice from the list, as each box handles that differently.
CEnumComboBox* CAddSecurityForm::MakeCombo(int id, bool editable) {
  auto* combo = new CEnumComboBox(this);
  combo->SetEditable(editable);
  SetDialogId(combo, id);
  // A box that is not editable has no line edit, so lineEdit() would be null outside this branch.
  if (editable) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit* line = combo->lineEdit();
    connect(line, &QLineEdit::textEdited, this, [this, id, line](const QString& text) {
      const int caret = line->cursorPosition();
      m.OnTextEdited(id, text.toStdString());
      Refresh();
      line->setCursorPosition(std::min(caret, static_cast<int>(line->text().size())));
    });
  }
  return combo;
}

// Tells the model when the user leaves the symbol or research field, then shows what it made of
// the text. Refresh may itself disable the focused field, which raises a FocusOut; the
// m_Refreshing check stops that from re-entering the model. The event is passed on to the base
// class, so the field still handles its own loss of focus.
bool CAddSecurityForm::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && event->type() == QEvent::FocusOut && !m_Refreshing) {
    const int id = DialogId(edit);
    if (id == Dlg::kSymbolEdit) {
      m.OnSymbolFocusLost();
      Refresh();
    } else if (id == Dlg::kResearchEdit) {
      m.OnResearchFocusLost();
      Refresh();
    }
  }
  return GDialog::eventFilter(watched, event);
}

void CAddSecurityForm::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// The zero timer runs OnWindowShown from the event loop, after this show event has been handled.
// With the form as its context, the call is dropped if the form is destroyed first.
void CAddSecurityForm::showEvent(QShowEvent* event) {
  GDialog::showEvent(event);
  QTimer::singleShot(0, this, [this] { m.OnWindowShown(); });
}

// Runs a model operation for a button and brings the form up to date. The end is tested first, so
// a finished model is not read back into a closing form. done() ends the dialog with the model's
// result and does not pass through reject(), so OnClose is not called a second time.
void CAddSecurityForm::Act(void (CAddSecurityDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
  // The request is taken after Refresh, because the operation may have enabled the field just now.
  // An id of 0 means no request. In a line edit the text is selected too, so typing replaces it.
  if (const int id = m.TakeFocusRequest())
    if (QWidget* field = FindDialogControl(this, id)) {
      field->setFocus();
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
}

// Escape and the window's close box arrive here without passing through Act, so the model is told
// to close first, unless it has already ended.
void CAddSecurityForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

// Passes the user's selection to the model in the model's row numbers. The list may be sorted, so
// positions on screen are translated: if row 4 of the model is displayed first, item 0 becomes row
// 4. Without a current item, -1 is passed.
void CAddSecurityForm::ListSelectionChanged() {
  if (m_Refreshing) return;
  std::set<int> items, rows;
  m_Symbols->GetSelectedItems(items);
  for (int item : items) rows.insert(m_Symbols->GetRowIndex(item));
  const QModelIndex current = m_Symbols->selectionModel()->currentIndex();
  const int currentRow = current.isValid() ? m_Symbols->GetRowIndex(current.row()) : -1;
  m.OnListSelection(rows, currentRow);
  Refresh();
}

// Brings a box in line with a model list, an index into that list and a text. The index must be
// negative or below items.size(), as it is used unchecked. Callers block the box's signals around
// this call.
void CAddSecurityForm::SyncCombo(CEnumComboBox* combo, const std::vector<std::string>& items, int index,
                                 const std::string& text) {
  // The contents are compared by count and membership, not by position, since a sorted box may
  // hold the same entries in another order. Refilling only on a difference spares the box on each
  // keystroke.
  bool same = combo->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < combo->count(); ++i)
    same = std::find(items.begin(), items.end(), combo->itemText(i).toStdString()) != items.end();
  if (!same) {
    combo->clear();
    for (const std::string& item : items) combo->AddString(Q(item));
  }
  // The model's index is turned into a text and the text into a row of the box, for the same
  // reason of sorting. A negative index selects nothing.
  const int position = index < 0 ? -1 : combo->findText(Q(items[static_cast<size_t>(index)]));
  if (combo->currentIndex() != position) combo->setCurrentIndex(position);
  // This must come last, because setCurrentIndex overwrites the edit text. For a typed "XYZ" that
  // is in no list, the index is -1, the edit is emptied, and this line puts "XYZ" back.
  if (combo->isEditable() && combo->lineEdit()->text() != Q(text)) combo->lineEdit()->setText(Q(text));
}

// Updates both lists, reloading each only when its rows differ from the copy last shown.
void CAddSecurityForm::RefreshLists() {
  if (m.ListRows() != m_ShownRows) {
    m_ShownRows = m.ListRows();
    const HTable rows = TableOf(m_ShownRows);
    m_Symbols->SetRows(&rows);
    // Sorting comes before the selection below, which is built from the positions the rows have
    // after it.
    m_Symbols->Sort();
  }
  // The selection follows the model's.
  const std::set<int>& selected = m.SelectedRows();
  // One range is built for each selected row, across all columns. The model's row numbers are
  // looked up through GetRowIndex, the reverse of what ListSelectionChanged does.
  QItemSelection selection;
  for (int item = 0; item < m_Symbols->GetRowCount(); ++item)
    if (selected.count(m_Symbols->GetRowIndex(item)))
      selection.select(m_Symbols->model()->index(item, 0),
                       m_Symbols->model()->index(item, m_Symbols->model()->columnCount() - 1));
  // Ranges are compared, not rows, so neighbouring rows held as one range can count as different
  // and be selected again. ListSelectionChanged ignores that, as m_Refreshing is set.
  if (m_Symbols->selectionModel()->selection() != selection)
    m_Symbols->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (m.EquivalentRows() != m_ShownEquivalents) {
    m_ShownEquivalents = m.EquivalentRows();
    const HTable rows = TableOf(m_ShownEquivalents);
    m_Equivalents->SetRows(&rows);
  }
}

// Redraws everything from the model and sends nothing back: m_Refreshing silences the form's own
// handlers, and signal blockers cover the radios and boxes. The flag must be cleared on every way
// out, or the guarded handlers would stay silent.
void CAddSecurityForm::Refresh() {
  m_Refreshing = true;
  {
    const QSignalBlocker b1(m_View), b2(m_Edit), b3(m_New);
    const int mode = m.GetMode();
    // Qt does not let the checked button of an exclusive set be unchecked directly. Going from
    // View to New, the false given to View has no effect, and checking New is what clears it.
    m_View->setChecked(mode == Dlg::kModeView);
    // The one-symbol mode has no radio of its own and is shown as Edit.
    m_Edit->setChecked(mode == Dlg::kModeEdit || mode == Dlg::kModeOneSymbol);
    m_New->setChecked(mode == Dlg::kModeNew);
    for (QRadioButton* radio : {m_View, m_Edit, m_New}) radio->setEnabled(m.IsEnabled(DialogId(radio)));
  }
  RefreshLists();
  m_Count->setText(Q(m.Text(Dlg::kCountText)));
  for (QLineEdit* edit : m_Edits) {
    const int id = DialogId(edit);
    // Equal texts are left alone, which keeps the caret, the selection and the undo history of the
    // field being typed in.
    if (edit->text() != Q(m.Text(id))) edit->setText(Q(m.Text(id)));
    edit->setEnabled(m.IsEnabled(id));
    // The underlying's description looks read-only in every mode, whatever the model answers for
    // it.
    SetReadOnlyLook(edit, m.IsReadOnly(id) || id == Dlg::kUnderlyingDescEdit);
  }
  {
    const QSignalBlocker block(m_Type);
    if (m_Type->count() != static_cast<int>(m.TypeItems().size())) {
      m_Type->clear();
      // The type travels as item data, which the activated handler reads back.
      for (const auto& [type, text] : m.TypeItems()) m_Type->addItem(Q(text), type);
    }
    // This box is filled in the model's order and not sorted, so the index can be used as it is,
    // unlike in SyncCombo.
    m_Type->setCurrentIndex(m.TypeIndex());
    m_Type->setEnabled(m.IsEnabled(Dlg::kTypeCombo));
  }
  {
    const QSignalBlocker b1(m_Underlying), b2(m_Base), b3(m_Currency);
    const auto& under = m.UnderlyingItems();
    // The underlying is known by its text only, so its index is searched for. If it is not in the
    // list, -1 is passed and the text is still shown.
    const auto found = std::find(under.begin(), under.end(), m.Text(Dlg::kUnderlyingCombo));
    SyncCombo(m_Underlying, under, found == under.end() ? -1 : static_cast<int>(found - under.begin()),
              m.Text(Dlg::kUnderlyingCombo));
    SyncCombo(m_Base, m.CurrencyItems(), m.BaseIndex(), m.Text(Dlg::kBaseCurrencyCombo));
    SyncCombo(m_Currency, m.CurrencyItems(), m.CurrencyIndex(), m.Text(Dlg::kCurrencyCombo));
    for (CEnumComboBox* combo : {m_Underlying, m_Base, m_Currency}) combo->setEnabled(m.IsEnabled(DialogId(combo)));
  }
  HDateTimeToDateTimeCtrl(*m_Expiration, m.Expiration());
  m_Expiration->setEnabled(m.IsEnabled(Dlg::kExpirationDate));
  m_Expiration->SetReadOnly(m.IsReadOnly(Dlg::kExpirationDate));
  m_Leap->setChecked(m.IsLeap());
  m_Leap->setEnabled(m.IsEnabled(Dlg::kLeapCheck));
  m_Research->setEnabled(m.IsEnabled(Dlg::kResearchButton));
  // Close is left out, so it remains available whatever state the model is in.
  for (QPushButton* button : m_Buttons)
    if (DialogId(button) != Dlg::kCloseButton) button->setEnabled(m.IsEnabled(DialogId(button)));
  m_Refreshing = false;
}

namespace qmui {
// Registers the factory that makes this form for a CAddSecurityDlg page. The static_cast is
// unchecked and relies on the registration key: the factory must only be given models of exactly
// that type. The caller owns the returned form.
void RegisterAddSecurityForm() {
  RegisterPageForm(typeid(CAddSecurityDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CAddSecurityForm(static_cast<CAddSecurityDlg&>(model), parent));
  });
}
}  // namespace qmui
