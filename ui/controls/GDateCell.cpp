#include "ui/controls/GDateCell.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "ui/controls/DateTextModel.h"
#include "ui/controls/FieldLabel.h"

namespace {

QDate ToQDate(const COleDateTime& time) { return QDate(time.GetYear(), time.GetMonth(), time.GetDay()); }

CalendarDay ToDay(const QDate& date) { return CalendarDay{date.year(), date.month(), date.day()}; }

// The date parts of the shown text MM/dd/yyyy: (start, length).
struct Part {
  int start;
  int length;
};
constexpr Part kMonthPart{0, 2};
constexpr Part kDayPart{3, 2};
constexpr Part kYearPart{6, 4};

}  // namespace

GDateCell::GDateCell(QWidget* parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat("MM/dd/yyyy");
  setDateRange(m_first, m_last);
  connect(this, &QDateTimeEdit::dateChanged, this, [this](QDate date) { OnDateChanged(date); });
  // The calendar's pop-up window tells when it opens and closes.
  if (QCalendarWidget* calendar = calendarWidget()) calendar->window()->installEventFilter(this);
  // The field's text is edited as plain text and read as a whole date (see
  // TakeTypedText), not part by part as it is typed: no check per key, and
  // the caret is not moved between the parts.
  QLineEdit* edit = lineEdit();
  edit->setValidator(nullptr);
  disconnect(edit, SIGNAL(textChanged(QString)), this, SLOT(_q_editorTextChanged(QString)));
  disconnect(edit, SIGNAL(cursorPositionChanged(int, int)), this, SLOT(_q_editorCursorPositionChanged(int, int)));
  edit->installEventFilter(this);
}

void GDateCell::SetDateQuietly(const QDate& date) {
  const bool quiet = m_quiet;
  m_quiet = true;
  setDate(date);
  m_quiet = quiet;
}

void GDateCell::LeaveNone() {
  if (!m_none) return;
  m_none = false;
  const bool quiet = m_quiet;
  m_quiet = true;
  setSpecialValueText(QString());
  setMinimumDate(m_first);
  m_quiet = quiet;
}

void GDateCell::ClearTime() {
  if (m_none) return;
  m_none = true;
  const bool quiet = m_quiet;
  m_quiet = true;
  // The day before the range, shown blank, stands for "no date".
  setMinimumDate(m_first.addDays(-1));
  setSpecialValueText(" ");
  setDate(minimumDate());
  m_quiet = quiet;
  update();
}

void GDateCell::OnDateChanged(const QDate& date) {
  if (m_quiet) return;
  if (m_none && date != minimumDate()) LeaveNone();
  if (m_droppedDown) return;  // the close-up reports the calendar's choice
  if (m_onChange) m_onChange();
}

bool GDateCell::GetTime(COleDateTime& out) const {
  if (m_none) return false;
  const QDate day = date();
  if (!day.isValid()) return false;
  const COleDateTime value(day.year(), day.month(), day.day(), m_time.hour(), m_time.minute(), m_time.second());
  if (!value.IsValid()) return false;
  out = value;
  return true;
}

bool GDateCell::SetTime(const COleDateTime& time) {
  if (time.GetStatus() == COleDateTime::null) {
    ClearTime();
    return true;
  }
  if (!time.IsValid()) return false;
  const QDate day = ToQDate(time);
  if (!day.isValid() || day < m_first || day > m_last) return false;
  LeaveNone();
  SetDateQuietly(day);
  m_time = QTime(time.GetHour(), time.GetMinute(), time.GetSecond());
  update();
  return true;
}

bool GDateCell::SetRange(const COleDateTime& first, const COleDateTime& last) {
  if (!first.IsValid() || !last.IsValid()) return false;
  const QDate from = ToQDate(first);
  const QDate to = ToQDate(last);
  if (!from.isValid() || !to.isValid() || to < from) return false;
  m_first = from;
  m_last = to;
  const bool quiet = m_quiet;
  m_quiet = true;
  if (m_none) {
    setDateRange(m_first.addDays(-1), m_last);
    setDate(minimumDate());
  } else {
    setDateRange(m_first, m_last);
  }
  m_quiet = quiet;
  return true;
}

void GDateCell::Enable(bool enable) {
  m_state = enable ? kNormal : kDisabled;
  setEnabled(enable);
  UpdateCover();
}

void GDateCell::SetReadOnly(bool readOnly) {
  m_state = readOnly ? kReadOnly : kNormal;
  // The cover must stay selectable, so the cell itself stays enabled and
  // refuses input instead.
  setEnabled(true);
  QDateEdit::setReadOnly(readOnly);
  UpdateCover();
}

QRect GDateCell::CoverRect() const {
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.editable = true;
  option.frame = true;
  option.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField | QStyle::SC_ComboBoxArrow;
  const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
  QRect cover = rect();
  cover.setTop(cover.top() + 2);
  // Up to the drop button, which stays visible.
  const int right = arrow.isValid() && arrow.left() > 0 ? arrow.left() - 1 : cover.right() - 15;
  cover.setRight(right);
  return cover;
}

void GDateCell::UpdateCover() {
  if (m_state == kNormal) {
    if (m_cover != nullptr) m_cover->hide();
    return;
  }
  if (m_cover == nullptr) {
    m_cover = new QLineEdit(this);
    m_cover->setObjectName("dateCellCover");
    m_cover->setReadOnly(true);
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setFrame(true);
    m_cover->setFont(font());
  }
  m_cover->setGeometry(CoverRect());
  m_cover->setFocusPolicy(Qt::StrongFocus);
  m_cover->show();
  m_cover->raise();
  update();
}

void GDateCell::paintEvent(QPaintEvent* event) {
  QDateEdit::paintEvent(event);
  if (m_cover == nullptr) return;
  COleDateTime value;
  // Read-only, the date reads as it does while editable: MM/DD/YYYY.
  m_text = GetTime(value) ? value.Format(std::string("%m/%d/%Y")) : std::string();
  const QString shown = m_state == kReadOnly ? QString::fromStdString(m_text) : QString();
  if (m_cover->text() != shown) m_cover->setText(shown);
}

void GDateCell::resizeEvent(QResizeEvent* event) {
  QDateEdit::resizeEvent(event);
  if (m_cover != nullptr) m_cover->setGeometry(CoverRect());
}

void GDateCell::mousePressEvent(QMouseEvent* event) {
  if (m_state != kNormal) {
    event->accept();
    return;
  }
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.editable = true;
  option.subControls = QStyle::SC_All;
  const QStyle::SubControl hit =
      style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, event->position().toPoint(), this);
  if (event->button() == Qt::LeftButton && hit == QStyle::SC_ComboBoxArrow) {
    // The calendar opens on the date the cell holds, so typed text is taken
    // first.
    if (!TakeTypedText()) {
      event->accept();
      return;
    }
    QDateEdit::mousePressEvent(event);
    return;
  }
  // Anywhere else on the frame: the field takes the focus, nothing steps.
  event->accept();
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  m_selectOnRelease = false;
  lineEdit()->selectAll();
}

void GDateCell::keyPressEvent(QKeyEvent* event) {
  if (m_state != kNormal && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
    event->accept();
    return;
  }
  if (m_refusedKey != 0 && event->keyCombination().toCombined() == m_refusedKey) {
    // The command key whose typed text was refused runs nothing here either.
    m_refusedKey = 0;
    event->accept();
    return;
  }
  m_refusedKey = 0;
  const bool firstKey = m_keys++ == 0;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      QDateEdit::keyPressEvent(event);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!TakeTypedText()) {
        event->accept();
        return;
      }
      // The window's default button gets the key.
      event->ignore();
      emit editingFinished();
      return;
    case Qt::Key_Escape:
      if (HasTypedText()) {
        ShowOwnDate();
        event->accept();
        return;
      }
      event->ignore();
      return;
    case Qt::Key_F4:
      OpenCalendar();
      event->accept();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (modifiers & Qt::AltModifier) {
        OpenCalendar();
        event->accept();
        return;
      }
      StepPart(event->key() == Qt::Key_Up ? 1 : -1);
      event->accept();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      StepPart(event->key() == Qt::Key_PageUp ? 10 : -10);
      event->accept();
      return;
    default:
      break;
  }
  // Everything else edits the text as in any text field. The first
  // character typed after Tab took the field starts a new date, whatever
  // focus handling did to the selection meanwhile.
  QLineEdit* edit = lineEdit();
  if (firstKey && !event->text().isEmpty() && event->text().at(0).isPrint() && !(modifiers & Qt::ControlModifier) &&
      !HasTypedText())
    edit->selectAll();
  event->ignore();
  static_cast<QObject*>(edit)->event(event);
  if (!event->isAccepted()) return;
  // A whole date is checked once a part of it is typed to its full width.
  if (!edit->hasSelectedText() && !event->text().isEmpty() && event->text().at(0).isPrint() &&
      DateTextModel::FinishesPart(edit->text().toStdString(), edit->cursorPosition()))
    TakeTypedText();
}

void GDateCell::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::ActiveWindowFocusReason && m_state == kNormal && HasTypedText()) {
    // The window got the keyboard back (another window or a job's progress
    // window had it): what was being typed stays as it was, with its caret
    // and selection, and the keys go on from there.
    KeepTypingAcross([&] { QDateEdit::focusInEvent(event); });
    return;
  }
  QDateEdit::focusInEvent(event);
  if (event->reason() == Qt::MouseFocusReason) {
    // The click's release selects the date unless it dragged a selection,
    // which typing then replaces.
    m_selectOnRelease = true;
    m_keys = 1;
    return;
  }
  if (event->reason() == Qt::PopupFocusReason) return;
  m_keys = 0;
  lineEdit()->selectAll();
}

void GDateCell::focusOutEvent(QFocusEvent* event) {
  m_selectOnRelease = false;
  // Another window taking the keyboard does not leave the field: what is
  // typed stays, to go on with when the window has the keyboard again.
  if (event->reason() == Qt::ActiveWindowFocusReason && m_state == kNormal && HasTypedText()) {
    KeepTypingAcross([&] { QDateEdit::focusOutEvent(event); });
    return;
  }
  if (m_state == kNormal && event->reason() != Qt::PopupFocusReason) TakeTypedText();
  QDateEdit::focusOutEvent(event);
}

void GDateCell::KeepTypingAcross(const std::function<void()>& handle) {
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  const int caret = edit->cursorPosition();
  const int selectionStart = edit->selectionStart();
  const int selectionLength = edit->selectionLength();
  handle();
  if (edit->text() != text) edit->setText(text);
  if (selectionStart < 0 || selectionLength <= 0)
    edit->setCursorPosition(caret);
  else if (caret == selectionStart)  // selected towards the start
    edit->setSelection(selectionStart + selectionLength, -selectionLength);
  else
    edit->setSelection(selectionStart, selectionLength);
}

bool GDateCell::focusNextPrevChild(bool next) {
  // Tab leaves the field (once its text is a date), it does not walk its parts.
  if (m_state == kNormal && hasFocus() && !TakeTypedText()) return true;
  return QWidget::focusNextPrevChild(next);
}

QDate GDateCell::TypedFirst() const {
  // Forms may bound the field through the date edit's own range as well.
  const QDate shown = m_none ? minimumDate().addDays(1) : minimumDate();
  return std::max(m_first, shown);
}

QDate GDateCell::TypedLast() const { return std::min(m_last, maximumDate()); }

QString GDateCell::ShownText() const { return m_none ? QString() : textFromDateTime(dateTime()); }

bool GDateCell::HasTypedText() const {
  const QString text = lineEdit()->text();
  if (text.trimmed().isEmpty()) return !m_none;
  if (text == ShownText()) return false;
  CalendarDay day;
  if (!m_none && DateTextModel::Check(text.toStdString(), std::string(), ToDay(TypedFirst()), ToDay(TypedLast()), day).empty())
    return QDate(day.year, day.month, day.day) != date();
  return true;
}

void GDateCell::ShowOwnDate() {
  QLineEdit* edit = lineEdit();
  edit->setText(m_none ? specialValueText() : ShownText());
  edit->selectAll();
}

std::string GDateCell::FieldName() const {
  if (!m_fieldName.empty()) return m_fieldName;
  if (QWidget* top = window()) {
    for (const QLabel* label : top->findChildren<QLabel*>()) {
      if (label->buddy() == this) {
        const std::string name = DateTextModel::FieldName(label->text().toStdString());
        if (!name.empty()) return name;
      }
    }
  }
  // A form that gives its label no buddy names the field by the label on
  // its row, left of it ("CA Date").
  const std::string beside = FieldNameFromLabels(this, parentWidget());
  if (!beside.empty()) return beside;
  return DateTextModel::FieldName(accessibleName().toStdString());
}

bool GDateCell::event(QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride || m_state != kNormal) return QDateEdit::event(event);
  // The field's own keys first (typing, Ctrl+C, Ctrl+V...).
  const bool handled = QDateEdit::event(event);
  if (event->isAccepted()) return handled;
  // A key that runs a command while the field holds typed text (a button's
  // Alt+letter, a menu's Ctrl+letter): the command would read the date the
  // field kept, and the form's refresh would put it back over the text
  // without a word. The text is taken first; when it is no date the user is
  // told, naming the field, and the command does not run. A key that
  // dismisses the form (Close, Cancel) lets the text go with it.
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool letter = (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
                      (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9);
  const bool command =
      letter && (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0;
  if (command && HasTypedText() && !DismissesForm(key) && !TakeTypedText()) {
    // The key then comes to the field, which drops it.
    event->accept();
    m_refusedKey = key->keyCombination().toCombined();
  }
  return true;
}

bool GDateCell::DismissesForm(const QKeyEvent* key) const {
  const QKeySequence pressed(key->keyCombination());
  QWidget* top = window();
  if (!top) return false;
  for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || !button->isEnabled() || button->shortcut() != pressed) continue;
    if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
      if (box->buttonRole(button) == QDialogButtonBox::RejectRole) return true;
    const QString text = button->text().remove('&').trimmed();
    return text.compare("Cancel", Qt::CaseInsensitive) == 0 || text.compare("Close", Qt::CaseInsensitive) == 0;
  }
  return false;
}

bool GDateCell::TakeTypedText() {
  if (m_refusing || m_state != kNormal) return true;
  if (!HasTypedText()) {
    // The same date in another form is shown as the cell shows it.
    if (lineEdit()->text() != (m_none ? specialValueText() : ShownText())) ShowOwnDate();
    return true;
  }
  const std::string typed = lineEdit()->text().toStdString();
  CalendarDay day;
  const std::string refusal = DateTextModel::Check(typed, FieldName(), ToDay(TypedFirst()), ToDay(TypedLast()), day);
  if (refusal.empty()) {
    LeaveNone();
    QLineEdit* edit = lineEdit();
    const int caret = edit->cursorPosition();
    const bool atEnd = caret == edit->text().size();
    setDate(QDate(day.year, day.month, day.day));
    edit->setText(ShownText());
    edit->setCursorPosition(atEnd ? edit->text().size() : std::min<int>(caret, edit->text().size()));
    return true;
  }
  m_refusing = true;
  // The field shows its own date again before the user is told.
  ShowOwnDate();
  ShowMessage(refusal, platform::kMbOk | platform::kMbIconWarning);
  m_refusing = false;
  return false;
}

void GDateCell::setSelectedSection(QDateTimeEdit::Section section) {
  if (!TakeTypedText()) return;
  // Typing then replaces the part chosen, not the whole date.
  m_keys = std::max(m_keys, 1u);
  const Part part = section == MonthSection ? kMonthPart : section == DaySection ? kDayPart : kYearPart;
  if (section == NoSection)
    lineEdit()->deselect();
  else
    lineEdit()->setSelection(part.start, part.length);
}

void GDateCell::StepPart(int steps) {
  if (!TakeTypedText() || m_none) return;
  const int caret = lineEdit()->cursorPosition();
  const Part part = caret <= kMonthPart.start + kMonthPart.length ? kMonthPart
                    : caret <= kDayPart.start + kDayPart.length   ? kDayPart
                                                                  : kYearPart;
  const QDate now = date();
  const QDate next = part.start == kMonthPart.start ? now.addMonths(steps)
                     : part.start == kDayPart.start ? now.addDays(steps)
                                                    : now.addYears(steps);
  if (next.isValid() && next >= TypedFirst() && next <= TypedLast()) setDate(next);
  lineEdit()->setSelection(part.start, part.length);
}

void GDateCell::OpenCalendar() {
  if (!TakeTypedText()) return;
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.editable = true;
  option.subControls = QStyle::SC_All;
  const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
  const QPoint at = arrow.isValid() ? arrow.center() : QPoint(width() - 4, height() / 2);
  // The calendar opens as a click on the drop button opens it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QDateEdit::mousePressEvent(&press);
}

void GDateCell::wheelEvent(QWheelEvent* event) {
  // Only a field being edited follows the wheel; elsewhere it scrolls the
  // window.
  if (m_state != kNormal || !hasFocus()) {
    event->ignore();
    return;
  }
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) StepPart(steps);
  event->accept();
}

bool GDateCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit()) {
    if (event->type() == QEvent::MouseButtonRelease && m_selectOnRelease) {
      m_selectOnRelease = false;
      // A first click selects the whole date unless it dragged a selection.
      if (!lineEdit()->hasSelectedText()) lineEdit()->selectAll();
    }
    return QDateEdit::eventFilter(watched, event);
  }
  if (event->type() == QEvent::Show) {
    m_droppedDown = true;
    // A cell without a date opens its calendar on the current month.
    if (m_none) {
      const COleDateTime now = NowValue();
      calendarWidget()->setCurrentPage(now.GetYear(), now.GetMonth());
    }
  } else if (event->type() == QEvent::Hide && m_droppedDown) {
    m_droppedDown = false;
    if (m_onCloseUp) m_onCloseUp();
  }
  return QDateEdit::eventFilter(watched, event);
}

COleDateTime GDateCell::NowValue() {
  HDateTime now = HDateTime::NowUtc();
  now.UtcToLocal();
  return COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
}

PackedTime DateTimeCtrlToHDateTime(const GDateCell& cell) {
  COleDateTime value;
  if (!cell.GetTime(value)) value.SetStatus(COleDateTime::invalid);
  return OleDateToHDateTime(value);
}

bool HDateTimeToDateTimeCtrl(GDateCell& cell, PackedTime value) { return cell.SetTime(HDateTimeToOleDate(value)); }
