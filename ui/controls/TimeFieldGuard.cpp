#include "ui/controls/TimeFieldGuard.h"

#include <utility>

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include "core/Messages.h"
#include "platform/MessageBox.h"

TimeFieldGuard* TimeFieldGuard::Watch(QDateTimeEdit* edit, std::string field) {
  return new TimeFieldGuard(edit, std::move(field));
}

TimeFieldGuard::TimeFieldGuard(QDateTimeEdit* edit, std::string field)
    : QObject(edit), m_edit(edit), m_field(std::move(field)) {
  edit->installEventFilter(this);
}

std::string TimeFieldGuard::Refusal(const std::string& field, QDateTimeEdit::Section section, bool twelveHours,
                                    int value) {
  const std::string typed = std::to_string(value);
  switch (section) {
    case QDateTimeEdit::HourSection:
      if (twelveHours ? (value >= 1 && value <= 12) : value <= 23) return {};
      return field + ": " + typed + " is not an hour. The hour takes " + (twelveHours ? "1 to 12." : "0 to 23.");
    case QDateTimeEdit::MinuteSection:
      if (value <= 59) return {};
      return field + ": " + typed + " is not a minute. The minute takes 0 to 59.";
    case QDateTimeEdit::SecondSection:
      if (value <= 59) return {};
      return field + ": " + typed + " is not a second. The second takes 0 to 59.";
    default:
      return {};
  }
}

void TimeFieldGuard::Forget() {
  m_section = QDateTimeEdit::NoSection;
  m_count = 0;
}

bool TimeFieldGuard::TwelveHours() const {
  return m_edit->displayFormat().contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

bool TimeFieldGuard::HourZeroTyped() const {
  return m_count == 1 && m_section == QDateTimeEdit::HourSection && m_first == 0 && TwelveHours();
}

void TimeFieldGuard::TakeMidnight(bool moveOn) {
  // Only the hour was typed: the minute and second are the time's before it.
  const QTime midnight(0, m_before.minute(), m_before.second());
  Forget();
  m_edit->setTime(midnight);
  if (!moveOn) return;
  // On to the section after the hour, as the separator asks.
  for (int i = 0; i + 1 < m_edit->sectionCount(); ++i)
    if (m_edit->sectionAt(i) == QDateTimeEdit::HourSection) {
      m_edit->setSelectedSection(m_edit->sectionAt(i + 1));
      break;
    }
}

QTime TimeFieldGuard::Shown() const {
  const auto* line = m_edit->findChild<QLineEdit*>();
  if (!line) return {};
  // Each part read as it stands: one digit typed last ("5") is the value it
  // shows, as the field shows it once left (05).
  QString format = m_edit->displayFormat();
  format.replace(QLatin1String("HH"), QLatin1String("H"))
      .replace(QLatin1String("hh"), QLatin1String("h"))
      .replace(QLatin1String("mm"), QLatin1String("m"))
      .replace(QLatin1String("ss"), QLatin1String("s"));
  return m_edit->locale().toTime(line->text().trimmed(), format);
}

void TimeFieldGuard::TakeShown() {
  const QTime shown = Shown();
  if (shown.isValid() && shown != m_edit->time()) m_edit->setTime(shown);
}

bool TimeFieldGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_edit) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
    Forget();
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::FocusOut) {
    // An hour 0 left as it was typed is midnight too.
    if (HourZeroTyped()) TakeMidnight(false);
    // The edit keeps the time it had while a part typed last holds one
    // digit that a second could still complete ("5" of the second, which
    // 59 would), and shows the digit's value once left: the time stored is
    // the time shown.
    else TakeShown();
    Forget();
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // A command key (Alt+O of OK) may read the time without the field
    // being left.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) TakeShown();
    return QObject::eventFilter(watched, event);
  }
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Enter or Return ends the typing where the field stays: the same.
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !HourZeroTyped()) TakeShown();
  // Shift (or another modifier) pressed on its own, as a keyboard sends it
  // before a ":", types nothing: the digits typed so far still count.
  switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
      return QObject::eventFilter(watched, event);
    default:
      break;
  }
  const QString text = key->text();
  const bool digit = text.size() == 1 && text[0].isDigit() &&
                     !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!digit) {
    const bool separator = text == QLatin1String(":") || text == QLatin1String(".");
    // A 12-hour time shows midnight as 12 AM; the edit would read an hour
    // 0 as 12 in the half of the day shown, noon over an afternoon time.
    // Typed as "0" and ended (by a separator, Tab, Enter or an arrow to the
    // side), it is 12 AM; Backspace or Escape still take the "0" back.
    const int code = key->key();
    const bool ends = separator || code == Qt::Key_Tab || code == Qt::Key_Backtab || code == Qt::Key_Return ||
                      code == Qt::Key_Enter || code == Qt::Key_Left || code == Qt::Key_Right;
    if (ends && HourZeroTyped()) {
      TakeMidnight(separator);
      if (separator) return true;
      return QObject::eventFilter(watched, event);
    }
    // A separator typed after the digits that filled a section (and moved
    // the edit on to the next) is the separator the edit already passed:
    // "9:9" is 09:09, not 09:00:09 with the minute skipped.
    const bool movedOn = m_count >= 1 && m_section != QDateTimeEdit::NoSection && m_edit->currentSection() != m_section;
    Forget();
    if (separator && movedOn) return true;
    return QObject::eventFilter(watched, event);
  }
  const int value = text[0].digitValue();
  const QDateTimeEdit::Section section = m_edit->currentSection();
  if (m_count == 1 && m_section != QDateTimeEdit::NoSection) {
    // "00" in the hour of a 12-hour time is midnight, as "0" alone is.
    if (HourZeroTyped() && value == 0) {
      TakeMidnight(true);
      // The hour is full: a separator typed next is the move just made.
      m_section = QDateTimeEdit::HourSection;
      m_count = 2;
      return true;
    }
    // The second digit of the section the first went into: the edit either
    // moved on after the first, or still waits in it (an hour's "1"), where
    // it would drop a digit out of range without a word.
    const bool twelveHours = TwelveHours();
    const std::string refusal = Refusal(m_field, m_section, twelveHours, m_first * 10 + value);
    if (!refusal.empty()) {
      const QDateTimeEdit::Section back = m_section;
      const QTime before = m_before;
      Forget();
      m_edit->setTime(before);
      m_edit->setCurrentSection(back);
      ShowMessage(refusal, platform::kMbOk | platform::kMbIconWarning);
      // The section is selected again, so what is typed next replaces it.
      m_edit->setFocus(Qt::OtherFocusReason);
      m_edit->setSelectedSection(back);
      return true;
    }
    if (section == m_section) {
      ++m_count;
      return QObject::eventFilter(watched, event);
    }
  }
  m_section = section;
  m_count = 1;
  m_first = value;
  m_before = m_edit->time();
  // The first digit replaces the section's whole value wherever the caret
  // stands in it (after Home, between its digits), as after Tab: the edit
  // would drop a digit typed into a full section without a word.
  const auto* line = m_edit->findChild<QLineEdit*>();
  if (section != QDateTimeEdit::NoSection && line && !line->hasSelectedText()) m_edit->setSelectedSection(section);
  return QObject::eventFilter(watched, event);
}
