#include "ui/controls/GDateCell.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

QDate ToQDate(const COleDateTime& time) { return QDate(time.GetYear(), time.GetMonth(), time.GetDay()); }

}  // namespace

GDateCell::GDateCell(QWidget* parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat("MM/dd/yyyy");
  setDateRange(m_first, m_last);
  connect(this, &QDateTimeEdit::dateChanged, this, [this](QDate date) { OnDateChanged(date); });
  // The calendar's pop-up window tells when it opens and closes.
  if (QCalendarWidget* calendar = calendarWidget()) calendar->window()->installEventFilter(this);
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
  m_text = GetTime(value) ? value.Format(COleDateTime::kDateOnly) : std::string();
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
  QDateEdit::mousePressEvent(event);
}

void GDateCell::keyPressEvent(QKeyEvent* event) {
  if (m_state != kNormal && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && RefuseTypedText()) {
    event->accept();
    return;
  }
  QDateEdit::keyPressEvent(event);
}

void GDateCell::focusOutEvent(QFocusEvent* event) {
  if (m_state == kNormal) RefuseTypedText();
  QDateEdit::focusOutEvent(event);
}

bool GDateCell::RefuseTypedText() {
  if (m_refusing || !m_onRefused) return false;
  QString text = lineEdit()->text();
  if (m_none && text.trimmed().isEmpty()) return false;
  int at = lineEdit()->cursorPosition();
  if (validate(text, at) == QValidator::Acceptable) return false;
  m_refusing = true;
  const std::string typed = lineEdit()->text().toStdString();
  // The field shows its own date again before the owner is told.
  lineEdit()->setText(m_none ? QString() : textFromDateTime(dateTime()));
  m_onRefused(typed);
  m_refusing = false;
  return true;
}

void GDateCell::wheelEvent(QWheelEvent* event) {
  if (m_state != kNormal) {
    event->accept();
    return;
  }
  QDateEdit::wheelEvent(event);
}

bool GDateCell::eventFilter(QObject* watched, QEvent* event) {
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
