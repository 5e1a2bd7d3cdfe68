/*
 * Sets a word-wrapped label's minimum height from the width its layout gives it. Watch makes the
 * object the label's child and event filter; from then on a Resize or Show event leads to Fit. A
 * change that brings neither event, such as a new text in the same space, needs a direct call of
 * Fit.
 */
#include "ui/controls/WrappedLabelFit.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>

WrappedLabelFit::WrappedLabelFit(QLabel* label, const QString& roomFor)
    : QObject(label), m_label(label), m_roomFor(roomFor) {}

WrappedLabelFit* WrappedLabelFit::Watch(QLabel* label, const QString& roomFor) {
  auto* fit = new WrappedLabelFit(label, roomFor);
  label->setWordWrap(true);
  label->installEventFilter(fit);
  // A label not laid out yet has no width of its own: it is fitted once the
  // layout gives it one.
  if (label->isVisible()) fit->Fit();
  return fit;
}

void WrappedLabelFit::Fit() {
  const int width = m_label->width();
  if (width <= 0 || !m_label->isVisible()) return;
  int height = m_label->heightForWidth(width);
  if (!m_roomFor.isEmpty()) {
    const QMargins margins = m_label->contentsMargins();
    const int textWidth = std::max(1, width - margins.left() - margins.right() - 2 * m_label->margin());
    const QRect room = m_label->fontMetrics().boundingRect(QRect(0, 0, textWidth, 0), Qt::TextWordWrap, m_roomFor);
    height = std::max(height, room.height() + margins.top() + margins.bottom() + 2 * m_label->margin());
  }
  // Setting only a differing height lets this settle: a new minimum can resize the label, which
  // comes back here through the event filter.
  if (height > 0 && m_label->minimumHeight() != height) m_label->setMinimumHeight(height);
}

bool WrappedLabelFit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_label && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) Fit();
  return QObject::eventFilter(watched, event);
}
