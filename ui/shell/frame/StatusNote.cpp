#include "ui/shell/frame/StatusNote.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QStatusBar>
#include <QWidget>

StatusNote::StatusNote(QStatusBar* bar, const QString& text) : QObject(bar), m_Bar(bar), m_Text(text) {
  setObjectName(QStringLiteral("StatusNote"));
}

StatusNote* StatusNote::Current(QStatusBar* bar) {
  return bar ? bar->findChild<StatusNote*>(QStringLiteral("StatusNote"), Qt::FindDirectChildrenOnly) : nullptr;
}

void StatusNote::Show(QStatusBar* bar, const QString& text, int timeoutMs, const std::vector<QWidget*>& about) {
  if (!bar) return;
  if (StatusNote* earlier = Current(bar)) earlier->Drop();
  bar->showMessage(text, timeoutMs);
  auto* note = new StatusNote(bar, text);
  // Another message, or the end of this one's time, ends the note.
  connect(bar, &QStatusBar::messageChanged, note, [note](const QString& shown) {
    if (shown != note->m_Text) note->Drop();
  });
  for (QWidget* widget : about)
    if (widget) note->Watch(widget);
}

void StatusNote::Watch(QWidget* widget) {
  m_About.emplace_back(widget);
  widget->installEventFilter(this);
  connect(widget, &QObject::destroyed, this, &StatusNote::Drop);
  // The widget's value is its user property (a date edit's date and time,
  // a combo box's current text...): its change ends the note.
  const QMetaProperty value = widget->metaObject()->userProperty();
  if (value.isValid() && value.hasNotifySignal()) {
    const int drop = metaObject()->indexOfSlot("Drop()");
    QMetaObject::connect(widget, value.notifySignalIndex(), this, drop);
  }
}

bool StatusNote::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide) Drop();
  return QObject::eventFilter(watched, event);
}

void StatusNote::Drop() {
  if (m_Dropped) return;
  m_Dropped = true;
  // The note stops listening before it clears the bar.
  for (const QPointer<QWidget>& widget : m_About)
    if (widget) {
      widget->removeEventFilter(this);
      disconnect(widget, nullptr, this, nullptr);
    }
  m_About.clear();
  if (m_Bar) {
    disconnect(m_Bar, nullptr, this, nullptr);
    if (m_Bar->currentMessage() == m_Text) m_Bar->clearMessage();
  }
  // Not found as the bar's note any more, though deleted only later.
  setObjectName(QString());
  deleteLater();
}
