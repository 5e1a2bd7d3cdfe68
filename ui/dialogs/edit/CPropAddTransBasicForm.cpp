/*
 * Lays out the transaction fields and keeps them in step with a page object that holds the values.
 * A user's action goes to one of the page's handlers, and Refresh then copies the page's state
 * back to the widgets, because one input may change other fields. m_Refreshing and the signal
 * blockers keep that copying from being taken for new input. Dialog ids tie the widgets to the
 * page's texts, enabled states and tooltips, which lets the edits share one piece of code. Loss of
 * focus and double clicks arrive through eventFilter instead of signals.
 */
#include "ui/dialogs/edit/CPropAddTransBasicForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/edit/CPropAddTransBasicPage.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/ComboBoxes.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/NumberFieldGuard.h"
#include "ui/controls/ReadOnlyLook.h"
#include "ui/controls/TimeFieldGuard.h"
#include "ui/dialogs/edit/CAddSecurityForm.h"

namespace {
using Page = CPropAddTransBasicPage;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// 30 December 1899 is day zero of the OLE date format, so the result carries a time of day and no
// real date: 18:00:00 becomes 0.75. Milliseconds are dropped.
COleDateTime OleOf(const QTime& time) { return COleDateTime(1899, 12, 30, time.hour(), time.minute(), time.second()); }

// An invalid value becomes midnight and not an invalid QTime, which QTimeEdit would ignore and go
// on showing the previous time.
QTime QtTimeOf(const COleDateTime& value) {
  return value.IsValid() ? QTime(value.GetHour(), value.GetMinute(), value.GetSecond()) : QTime(0, 0, 0);
}

// The combo's items as the page holds them; the selection follows.
void SyncItems(QComboBox* combo, const Page::Items& items, int selected) {
  const QSignalBlocker block(combo);
  // The list is rebuilt only when the number of items or a text differs, since this runs on each
  // Refresh, even after a single keystroke. The count is compared first, which keeps the index
  // into items within bounds in the loop.
  bool same = combo->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == Q(items[static_cast<size_t>(i)].first);
  if (!same) {
    combo->clear();
    for (const auto& [text, data] : items) combo->addItem(Q(text), data);
  }
  // Rebuilding moves the selection, so it is set last. An index of -1 leaves the combo with
  // nothing selected.
  if (combo->currentIndex() != selected) combo->setCurrentIndex(selected);
}
}  // namespace

CPropAddTransBasicForm::CPropAddTransBasicForm(CPropAddTransBasicPage& page, QWidget* parent)
    : GDialog(parent), m(page) {
  setWindowTitle(tr("Basic Info."));
  // QDialog makes itself a top-level window even when it has a parent. Clearing the window flags
  // turns it into a plain child widget that can sit inside another form.
  setWindowFlags(Qt::Widget);
  auto* top = new QVBoxLayout(this);

  // Action, account, symbol and description.
  auto* head = new QGridLayout;
  head->addWidget(new QLabel(tr("Action:"), this), 0, 0);
  m_Action = new QComboBox(this);
  SetDialogId(m_Action, Page::kActionCombo);
  head->addWidget(m_Action, 0, 1);
  m_JournalIn = new QCheckBox(tr("&Journal In"), this);
  SetDialogId(m_JournalIn, Page::kJournalInCheck);
  head->addWidget(m_JournalIn, 0, 2);
  head->addWidget(new QLabel(tr("Account:"), this), 1, 0);
  m_Account = new QComboBox(this);
  SetDialogId(m_Account, Page::kAccountCombo);
  head->addWidget(m_Account, 1, 1, 1, 2);
  head->addWidget(new QLabel(tr("Symbol:"), this), 2, 0);
  m_Symbol = new GAutoComboBox(this);
  SetDialogId(m_Symbol, Page::kSymbolCombo);
  // Pressing Enter on a typed symbol would otherwise add it to the list, which has to match the
  // page's SymbolItems.
  m_Symbol->setInsertPolicy(QComboBox::NoInsert);
  m_Symbol->lineEdit()->setMaxLength(64);
  // The filter goes on the combo and not on its line edit, because an editable QComboBox is the
  // focus proxy of its line edit and so receives the focus events.
  m_Symbol->installEventFilter(this);
  // A symbol longer than the page takes is refused, naming its limit, when
  // the user leaves the field.
  NumberFieldGuard::Watch(m_Symbol->lineEdit(), {false, false, Page::kSymbolLimit}, "Symbol", m_Symbol);
  head->addWidget(m_Symbol, 2, 1, 1, 2);
  head->addWidget(new QLabel(tr("Description:"), this), 3, 0);
  head->addWidget(MakeEdit(Page::kDescriptionEdit, false), 3, 1, 1, 2);
  head->setColumnStretch(1, 1);
  top->addLayout(head);

  // Transacted and settled.
  auto* dates = new QGridLayout;
  const auto makeDate = [this](int id) {
    auto* cell = new GDateCell(this);
    SetDialogId(cell, id);
    // Both callbacks are needed: DateChanged ignores changes while the calendar is open, and the
    // close-up call then delivers the day finally chosen.
    cell->SetOnChange([this, id] { DateChanged(id); });
    cell->SetOnCloseUp([this, id] { DateChanged(id); });
    return cell;
  };
  const auto makeTime = [this](int id) {
    auto* edit = new QTimeEdit(this);
    SetDialogId(edit, id);
    edit->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    connect(edit, &QTimeEdit::timeChanged, this, [this, id] { TimeChanged(id); });
    TimeFieldGuard::Watch(edit, id == Page::kTradeTime ? "Transacted time" : "Settled/Journaled time");
    return edit;
  };
  dates->addWidget(new QLabel(tr("Transacted:"), this), 0, 0);
  m_TradeDate = makeDate(Page::kTradeDate);
  dates->addWidget(m_TradeDate, 0, 1);
  m_TradeTime = makeTime(Page::kTradeTime);
  dates->addWidget(m_TradeTime, 0, 2);
  dates->addWidget(new QLabel(tr("Settled/Journaled:"), this), 1, 0);
  m_SettleDate = makeDate(Page::kSettleDate);
  dates->addWidget(m_SettleDate, 1, 1);
  m_SettleTime = makeTime(Page::kSettleTime);
  dates->addWidget(m_SettleTime, 1, 2);
  dates->setColumnStretch(1, 1);
  top->addLayout(dates);

  // The amounts of the equation: label, marker, edit.
  auto* amounts = new QGridLayout;
  // An id of 0 means the row has no such control. The FX row thus gets a plain caption that does
  // not react to a double click, and its marker column stays empty.
  const struct {
    const char* label;
    int labelId, markerId, editId;
  } rows[] = {
      {"Quantity", Page::kQuantityLabel, Page::kQuantityMarker, Page::kQuantityEdit},
      {"Unit Price", Page::kPriceLabel, Page::kPriceMarker, Page::kPriceEdit},
      {"Commission", Page::kCommissionLabel, Page::kCommissionMarker, Page::kCommissionEdit},
      {"FX (QC/AC) :", 0, 0, Page::kFxEdit},
      {"Total Amount", Page::kTotalLabel, Page::kTotalMarker, Page::kTotalEdit},
  };
  int row = 0;
  for (const auto& r : rows) {
    amounts->addWidget(MakeLabel(tr(r.label), r.labelId), row, 0);
    if (r.markerId) amounts->addWidget(MakeLabel(QString(), r.markerId), row, 1);
    amounts->addWidget(MakeEdit(r.editId, true), row, 2);
    ++row;
  }
  // The total and its marker in bold.
  for (int id : {Page::kTotalLabel, Page::kTotalMarker})
    if (QWidget* label = FindDialogControl(this, id)) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
  amounts->setColumnStretch(2, 1);

  // The optional fees.
  auto* fees = new QGroupBox(tr("Optional Fees:"), this);
  // MakeEdit and MakeLabel create their widgets as children of the form. Adding them to a layout
  // that belongs to the group box moves them under that box.
  auto* feeRows = new QGridLayout(fees);
  feeRows->addWidget(MakeLabel(tr("MISC"), Page::kMiscLabel), 0, 0);
  feeRows->addWidget(MakeLabel(QString(), Page::kMiscMarker), 0, 1);
  feeRows->addWidget(MakeEdit(Page::kMiscEdit, true), 0, 2);
  feeRows->addWidget(new QLabel(tr("SEC:"), fees), 1, 0);
  feeRows->addWidget(MakeEdit(Page::kSecEdit, true), 1, 2);
  feeRows->addWidget(new QLabel(tr("Fed. Tax.:"), fees), 2, 0);
  feeRows->addWidget(MakeEdit(Page::kFedTaxEdit, true), 2, 2);
  feeRows->setColumnStretch(2, 1);

  auto* middle = new QHBoxLayout;
  middle->addLayout(amounts, 1);
  middle->addWidget(fees, 1);
  top->addLayout(middle);

  // The adjustments and where the trade goes.
  auto* lower = new QHBoxLayout;
  auto* adjustments = new QGroupBox(tr("Amount Adjustments:"), this);
  SetDialogId(adjustments, Page::kAdjustmentsGroup);
  auto* adjustRows = new QGridLayout(adjustments);
  adjustRows->addWidget(new QLabel(tr("Manual \nBasis Adj.:"), adjustments), 0, 0);
  adjustRows->addWidget(MakeEdit(Page::kBasisAdjEdit, true), 0, 1);
  adjustRows->addWidget(new QLabel(tr("Exercise/\nAssign Adj.:"), adjustments), 1, 0);
  // Made as a non-amount field because it only displays a value: it needs neither the number check
  // nor the call to the page on leaving. The right alignment that amounts get in MakeEdit is
  // therefore set by hand.
  QLineEdit* exercise = MakeEdit(Page::kExAssAdjEdit, false);
  exercise->setAlignment(Qt::AlignRight);
  SetReadOnlyLook(exercise, true);
  adjustRows->addWidget(exercise, 1, 1);
  lower->addWidget(adjustments, 1);

  auto* addTo = new QGroupBox(tr("Add To:"), this);
  SetDialogId(addTo, Page::kAddToGroup);
  auto* addRows = new QVBoxLayout(addTo);
  m_TransactionList = new QRadioButton(tr("&Transaction List"), addTo);
  SetDialogId(m_TransactionList, Page::kTransactionListRadio);
  m_WatchList = new QRadioButton(tr("&Watch List"), addTo);
  SetDialogId(m_WatchList, Page::kWatchListRadio);
  m_RiskMonitor = new QCheckBox(tr("Risk Monitor"), addTo);
  SetDialogId(m_RiskMonitor, Page::kRiskMonitorCheck);
  // Hidden, but it must still exist, as Refresh sets its check and enabled state along with the
  // others.
  m_RiskMonitor->hide();
  addRows->addWidget(m_TransactionList);
  addRows->addWidget(m_WatchList);
  addRows->addWidget(m_RiskMonitor);
  lower->addWidget(addTo, 1);
  top->addLayout(lower);

  // The note and the hint.
  auto* noteRow = new QHBoxLayout;
  noteRow->addWidget(new QLabel(tr("Transaction Note:"), this));
  QLineEdit* note = MakeEdit(Page::kNoteEdit, false);
  note->setMaxLength(static_cast<int>(Page::kNoteLimit));
  noteRow->addWidget(note, 1);
  top->addLayout(noteRow);
  auto* hint = new QLabel(tr("Double click on \"( )\" to indicate the recalculated cell."), this);
  hint->setWordWrap(true);
  top->addWidget(hint);
  m_KeepOpen = new QCheckBox(tr("Keep dialog open."), this);
  SetDialogId(m_KeepOpen, Page::kKeepOpenCheck);
  m_KeepOpen->hide();
  top->addWidget(m_KeepOpen);
  top->addStretch(1);

  // What the user does.
  connect(m_Action, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnActionChange(index);
    Refresh();
  });
  connect(m_Account, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnAccountChange(index);
    Refresh();
  });
  connect(m_Symbol, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (m_Refreshing) return;
    m.OnSymbolSelChange(m_Symbol->itemText(index).toStdString());
    Refresh();
  });
  connect(m_Symbol->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    QLineEdit* line = m_Symbol->lineEdit();
    // The caret is read before Refresh, which may replace the text and move it. If the user typed
    // 5 characters with the caret at 2 and the page keeps 3, the caret goes to 3, the end. If the
    // page keeps all 5, it stays at 2.
    const int caret = line->cursorPosition();
    m.OnSymbolEditChange(text.toStdString());
    const QString shown = Q(m.Text(Page::kSymbolCombo));
    Refresh();
    // A cut text leaves the caret at its end.
    line->setCursorPosition(shown.size() < text.size() ? static_cast<int>(shown.size())
                                                       : std::min(caret, static_cast<int>(shown.size())));
  });
  connect(m_TransactionList, &QRadioButton::clicked, this, [this] {
    m.OnTransactionList();
    Refresh();
  });
  connect(m_WatchList, &QRadioButton::clicked, this, [this] {
    m.OnWatchList();
    Refresh();
  });
  connect(m_JournalIn, &QCheckBox::clicked, this, [this](bool on) {
    // The new state is stored first because OnJournalIn takes no argument and can learn of it only
    // from the page.
    m.SetCheck(Page::kJournalInCheck, on);
    m.OnJournalIn();
    Refresh();
  });

  // Has to stay at the end of the constructor: Refresh touches nearly all the widgets, and their
  // pointers have no value until they are created above.
  Refresh();
}

// Creates an edit whose text and enabled state Refresh takes from the page by id. With amount set,
// it is also right-aligned, checked when left, and listed in m_AmountEdits, the list by which
// eventFilter decides whether to report a loss of focus to the page.
QLineEdit* CPropAddTransBasicForm::MakeEdit(int id, bool amount) {
  auto* edit = new QLineEdit(this);
  SetDialogId(edit, id);
  // The symbol's description is shown, never typed.
  if (id == Page::kDescriptionEdit) SetReadOnlyLook(edit, true);
  if (amount) {
    edit->setAlignment(Qt::AlignRight);
    edit->installEventFilter(this);
    // Every key reaches the amount as in any field; what the field does not
    // take (no number, a number out of its range) is refused with the
    // page's own message and range when the user leaves it.
    NumberFieldGuard::Rule rule;
    rule.check = [id](const std::string& text) { return Page::AmountRefusal(id, text); };
    NumberFieldGuard::Watch(edit, rule);
    m_AmountEdits.push_back(edit);
  }
  connect(edit, &QLineEdit::textEdited, this, [this, id, edit](const QString& text) {
    const int caret = edit->cursorPosition();
    m.OnTextChange(id, text.toStdString());
    Refresh();
    // The page may have changed the text just typed, so the caret is put back but never past the
    // new end: caret 8 in a text now 5 long becomes 5.
    edit->setCursorPosition(std::min(caret, static_cast<int>(edit->text().size())));
  });
  m_Edits.push_back(edit);
  return edit;
}

// With id 0 the result is a plain caption that nothing else refers to. Otherwise the label is
// watched for double clicks and sorted into one of two lists: m_Markers, whose texts Refresh
// rewrites from the page, or m_MarkLabels, whose captions stay as built.
QLabel* CPropAddTransBasicForm::MakeLabel(const QString& text, int id) {
  QLabel* label = id == Page::kTotalLabel || id == Page::kTotalMarker ? new GFontStatic(this) : new QLabel(this);
  label->setText(text);
  if (id) {
    SetDialogId(label, id);
    label->installEventFilter(this);
    const bool marker = id == Page::kQuantityMarker || id == Page::kPriceMarker || id == Page::kCommissionMarker ||
                        id == Page::kTotalMarker || id == Page::kMiscMarker;
    (marker ? m_Markers : m_MarkLabels).push_back(label);
  }
  return label;
}

bool CPropAddTransBasicForm::OnInitDialog() {
  GDialog::OnInitDialog();
  // The page's set-up may change lists and values already shown by the constructor, hence the
  // second Refresh after it.
  m.OnInitDialog();
  Refresh();
  return true;
}

void CPropAddTransBasicForm::InitToolTips() {
  for (const auto& [id, text] : Page::ToolTips()) m_ToolTips.SetToolTip(id, text);
  // The page may list ids that have no widget on this form, and those are skipped.
  for (const auto& [id, text] : Page::ToolTips())
    if (QWidget* control = FindDialogControl(this, id)) control->setToolTip(Q(text));
}

void CPropAddTransBasicForm::DateChanged(int id) {
  // Refresh sets the date cells without a signal blocker, so this flag is what stops such a change
  // from being sent back to the page.
  if (m_Refreshing) return;
  GDateCell* cell = id == Page::kTradeDate ? m_TradeDate : m_SettleDate;
  COleDateTime value;
  // While the calendar is open the user is still browsing, and a cell without a date has nothing
  // to pass on. In both cases the page keeps its value.
  if (cell->IsDroppedDown() || !cell->GetTime(value)) return;
  m.OnDateTimeChange(id, value);
  Refresh();
}

void CPropAddTransBasicForm::TimeChanged(int id) {
  if (m_Refreshing) return;
  m.OnDateTimeChange(id, OleOf((id == Page::kTradeTime ? m_TradeTime : m_SettleTime)->time()));
  Refresh();
}

// Focus events are observed and then passed on, so the widgets still handle them. Only a double
// click on a caption or marker is consumed.
bool CPropAddTransBasicForm::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  const int id = DialogId(widget);
  auto* edit = qobject_cast<QLineEdit*>(watched);
  const bool amount = edit && std::find(m_AmountEdits.begin(), m_AmountEdits.end(), edit) != m_AmountEdits.end();
  // Refresh can disable the field that has the focus, and Qt then sends FocusOut. Without the flag
  // the page would be called in the middle of being copied to the widgets.
  if (event->type() == QEvent::FocusOut && !m_Refreshing) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (amount) {
      m.OnAmountKillFocus(id);
      // Opening the combo's own list also takes the focus away, with the popup reason. The user
      // has not left the field then, so the symbol is not processed.
      Refresh();
    } else if (watched == m_Symbol && reason != Qt::PopupFocusReason) {
      // The combo's typed text as the page last saw it; leaving toward the
      // sheet's Cancel changes nothing.
      m.SetText(Page::kSymbolCombo, m_Symbol->currentText().toStdString());
      // Qt has already switched focusWidget to the new widget when FocusOut is delivered, so it
      // can be compared with the Cancel button. If no such button was set, the argument is false.
      m.OnSymbolKillFocus(m_Cancel && QApplication::focusWidget() == m_Cancel);
      Refresh();
    }
  }
  if (event->type() == QEvent::MouseButtonDblClick && !m_Refreshing) {
    // A caption and its marker act alike. Other watched widgets, such as the amount edits, fall to
    // the default branch and keep Qt's double click, which selects a word.
    switch (id) {
      case Page::kQuantityLabel:
      case Page::kQuantityMarker:
        m.OnMarkQuantity();
        break;
      case Page::kPriceLabel:
      case Page::kPriceMarker:
        m.OnMarkPrice();
        break;
      case Page::kCommissionLabel:
      case Page::kCommissionMarker:
        m.OnMarkCommission();
        break;
      case Page::kTotalLabel:
      case Page::kTotalMarker:
        m.OnMarkTotal();
        break;
      case Page::kMiscLabel:
      case Page::kMiscMarker:
        m.OnMarkMisc();
        break;
      default:
        return GDialog::eventFilter(watched, event);
    }
    Refresh();
    return true;
  }
  return GDialog::eventFilter(watched, event);
}

// An id of 0 means there is no request. Moving the focus can itself send FocusOut to the field
// being left, which runs the page's handler for that field and another Refresh.
void CPropAddTransBasicForm::ApplyFocusRequest() {
  const int id = m.TakeFocusRequest();
  if (!id) return;
  if (QWidget* field = FindDialogControl(this, id)) {
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
      edit->selectAll();
      edit->home(true);
      edit->selectAll();
    }
  }
}

void CPropAddTransBasicForm::Refresh() {
  // A call that arrives while a refresh is running is dropped. There must be no return between
  // here and the reset at the end, or the form would stop updating and ignore most input.
  if (m_Refreshing) return;
  m_Refreshing = true;
  SyncItems(m_Action, m.ActionItems(), m.ActionIndex());
  SyncItems(m_Account, m.AccountItems(), m.AccountIndex());
  m_Action->setEnabled(m.IsEnabled(Page::kActionCombo));
  m_Account->setEnabled(m.IsEnabled(Page::kAccountCombo));
  {
    const QSignalBlocker block(m_Symbol);
    const auto& items = m.SymbolItems();
    bool same = m_Symbol->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < m_Symbol->count(); ++i) same = m_Symbol->itemText(i) == Q(items[size_t(i)]);
    const QString text = Q(m.Text(Page::kSymbolCombo));
    if (!same) {
      m_Symbol->clear();
      for (const std::string& item : items) m_Symbol->addItem(Q(item));
    }
    if (m_Symbol->currentText() != text) {
      const int caret = m_Symbol->lineEdit()->cursorPosition();
      // The order matters: setCurrentIndex replaces the edit text, and with -1, for a symbol that
      // is not in the list, it empties it. setEditText then puts the page's text back.
      m_Symbol->setCurrentIndex(m_Symbol->findText(text));
      m_Symbol->setEditText(text);
      m_Symbol->lineEdit()->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
    }
    m_Symbol->setEnabled(m.IsEnabled(Page::kSymbolCombo));
  }
  for (QLineEdit* edit : m_Edits) {
    const int id = DialogId(edit);
    const QString text = Q(m.Text(id));
    // Writing an equal text would still lose the caret, the selection and the undo history of the
    // field being typed in.
    if (edit->text() != text) {
      const QSignalBlocker block(edit);
      edit->setText(text);
    }
    edit->setEnabled(m.IsEnabled(id));
  }
  for (QLabel* label : m_Markers) {
    label->setText(Q(m.Text(DialogId(label))));
    label->setEnabled(m.IsEnabled(DialogId(label)));
  }
  const std::pair<QAbstractButton*, int> checks[] = {{m_JournalIn, Page::kJournalInCheck},
                                                     {m_RiskMonitor, Page::kRiskMonitorCheck},
                                                     {m_TransactionList, Page::kTransactionListRadio},
                                                     {m_WatchList, Page::kWatchListRadio},
                                                     {m_KeepOpen, Page::kKeepOpenCheck}};
  // The two radio buttons exclude each other, and Qt refuses to uncheck the one that is on. Going
  // from the transaction list to the watch list, the first setChecked(false) has no effect, and
  // the button goes off when the second is checked.
  for (const auto& [button, id] : checks) {
    const QSignalBlocker block(button);
    button->setChecked(m.IsChecked(id));
    button->setEnabled(m.IsEnabled(id));
  }
  // As long as the page has no valid upper limit, the cells keep the range they have.
  if (m.MaxDate().IsValid())
    for (GDateCell* cell : {m_TradeDate, m_SettleDate}) cell->SetRange(m.MinDate(), m.MaxDate());
  for (const auto& [cell, id] :
       {std::pair{m_TradeDate, int(Page::kTradeDate)}, std::pair{m_SettleDate, int(Page::kSettleDate)}}) {
    COleDateTime shown;
    const COleDateTime& value = m.DateTime(id);
    // The cell is written only if it holds no date or a different one, so an unchanged date is
    // left alone.
    if (!cell->GetTime(shown) || !(shown == value)) cell->SetTime(value);
    // A date that cannot change here (a generated, locked or viewed trade)
    // still shows the trade's day.
    cell->SetReadOnly(!m.IsEnabled(id));
  }
  for (const auto& [edit, id] :
       {std::pair{m_TradeTime, int(Page::kTradeTime)}, std::pair{m_SettleTime, int(Page::kSettleTime)}}) {
    const QSignalBlocker block(edit);
    edit->setTime(QtTimeOf(m.DateTime(id)));
    edit->setEnabled(m.IsEnabled(id));
  }
  m_Refreshing = false;
}
