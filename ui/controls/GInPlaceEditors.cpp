#include "ui/controls/GInPlaceEditors.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/NumberFieldGuard.h"

namespace {

bool IsReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keys the editor keeps from the window's shortcuts and default buttons:
// Return, Delete, Escape and anything with Control held.
bool EditorKeepsKey(const QKeyEvent* event, bool withDelete) {
  const int key = event->key();
  if (IsReturn(key) || key == Qt::Key_Escape) return true;
  if (!withDelete) return false;
  return key == Qt::Key_Delete || (event->modifiers() & Qt::ControlModifier);
}

// Takes a shortcut-override event for a key the editor keeps; true when taken.
bool KeepShortcut(QEvent* event, bool withDelete) {
  if (event->type() != QEvent::ShortcutOverride || !EditorKeepsKey(static_cast<QKeyEvent*>(event), withDelete))
    return false;
  event->accept();
  return true;
}

// Escape (cancelling) or Return hands the focus back to the list, which ends
// the edit; true when the key was one of them.
bool TakeEndKey(QKeyEvent* event, bool& cancelled, QWidget* list) {
  if (event->key() != Qt::Key_Escape && !IsReturn(event->key())) return false;
  if (event->key() == Qt::Key_Escape) cancelled = true;
  event->accept();
  if (list) list->setFocus(Qt::OtherFocusReason);
  return true;
}

// Ends an edit once: the editor hides, the end is reported with the text the
// editor holds then (none when cancelled), at most once, and the editor goes
// away later.
template <typename TextOf>
void FinishEdit(QWidget* editor, bool& ended, const bool& cancelled, InPlaceEditEnd& onEnd, int row, int column,
                TextOf textOf) {
  if (ended) return;
  ended = true;
  editor->hide();
  if (onEnd) {
    InPlaceEditEnd report = std::move(onEnd);
    onEnd = nullptr;
    std::optional<std::string> result;
    if (!cancelled) result = textOf().toStdString();
    report(row, column, result);
  }
  editor->deleteLater();
}

}  // namespace

GInPlaceEdit::GInPlaceEdit(int row, int column, const QString& text, QWidget* list, QWidget* parent,
                           InPlaceEditEnd onEnd)
    : QLineEdit(parent), m_row(row), m_column(column), m_initialText(text), m_list(list), m_onEnd(std::move(onEnd)) {
  SetDialogId(this, kInPlaceEditorId);
}

void GInPlaceEdit::Start() {
  if (m_list) setFont(m_list->font());
  setText(m_initialText);
  show();
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

bool GInPlaceEdit::event(QEvent* event) {
  if (KeepShortcut(event, true)) return true;
  return QLineEdit::event(event);
}

void GInPlaceEdit::keyPressEvent(QKeyEvent* event) {
  if (TakeEndKey(event, m_cancelled, m_list)) return;
  const QString typed = event->text();
  if (m_accepts && typed.size() == 1 && !(event->modifiers() & Qt::ControlModifier) &&
      !m_accepts(typed.at(0).unicode())) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
  GrowToText();
}

void GInPlaceEdit::GrowToText() {
  const int wanted = fontMetrics().horizontalAdvance(text()) + 5;
  if (wanted <= width()) return;
  int right = x() + wanted;
  if (parentWidget()) right = std::min(right, parentWidget()->width());
  if (right > x() + width()) resize(right - x(), height());
}

void GInPlaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup (the context menu) takes the focus only for a while.
  if (event->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget()) return;
  const std::string refusal = m_refusal && !m_cancelled && !m_ended ? m_refusal(text()) : std::string();
  if (!refusal.empty()) {
    // Leaving for Cancel or Close, or with the window going, drops the edit.
    if (NumberFieldGuard::FocusGoesToCancel() || !isVisible() || !window()->isVisible()) {
      m_cancelled = true;
    } else {
      // Another window (the message itself) takes the focus for a while.
      if (event->reason() == Qt::ActiveWindowFocusReason) return;
      ShowMessage(refusal, platform::kMbOk | platform::kMbIconWarning);
      setFocus(Qt::OtherFocusReason);
      selectAll();
      return;
    }
  }
  End();
}

void GInPlaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  const QString value = text().trimmed();
  bool digit = false;
  for (const QChar c : value) {
    if (c.isDigit()) digit = true;
    else if (!QStringLiteral(",.-$%()").contains(c)) return;
  }
  if (digit) selectAll();
}

void GInPlaceEdit::Cancel() {
  m_cancelled = true;
  if (hasFocus() && m_list) m_list->setFocus(Qt::OtherFocusReason);
  End();
}

void GInPlaceEdit::End() {
  FinishEdit(this, m_ended, m_cancelled, m_onEnd, m_row, m_column, [this] { return text(); });
}

GInPlaceCombo::GInPlaceCombo(int row, int column, const std::vector<std::string>& choices, int selection,
                             QWidget* list, QWidget* parent, InPlaceEditEnd onEnd)
    : QComboBox(parent),
      m_row(row),
      m_column(column),
      m_choices(choices),
      m_selection(selection),
      m_list(list),
      m_onEnd(std::move(onEnd)) {
  SetDialogId(this, kInPlaceEditorId);
  setEditable(false);
}

void GInPlaceCombo::Start() {
  if (m_list) setFont(m_list->font());
  for (const std::string& choice : m_choices) addItem(QString::fromStdString(choice));
  if (m_selection >= 0 && m_selection < count()) setCurrentIndex(m_selection);
  show();
  setFocus(Qt::OtherFocusReason);
}

bool GInPlaceCombo::event(QEvent* event) {
  if (KeepShortcut(event, false)) return true;
  return QComboBox::event(event);
}

void GInPlaceCombo::keyPressEvent(QKeyEvent* event) {
  if (TakeEndKey(event, m_cancelled, m_list)) return;
  QComboBox::keyPressEvent(event);
}

void GInPlaceCombo::hidePopup() {
  QComboBox::hidePopup();
  // The closed drop-down hands the focus to the list, which ends the edit
  // with the entry shown; the popup has let the focus go by then.
  QTimer::singleShot(0, this, [this] {
    if (!m_ended && m_list) m_list->setFocus(Qt::OtherFocusReason);
  });
}

void GInPlaceCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // The open drop-down takes the focus only for a while.
  if (event->reason() == Qt::PopupFocusReason || view()->window()->isVisible()) return;
  End();
}

void GInPlaceCombo::Cancel() {
  m_cancelled = true;
  if (hasFocus() && m_list) m_list->setFocus(Qt::OtherFocusReason);
  End();
}

void GInPlaceCombo::End() {
  FinishEdit(this, m_ended, m_cancelled, m_onEnd, m_row, m_column, [this] { return currentText(); });
}
