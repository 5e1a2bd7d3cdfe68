/*
 * Lets a screen model use one text and button interface for several kinds of Qt widget. GetText
 * and SetText find the kind by trying casts in turn, and fall back to the window title. The
 * control is held by a QPointer, which turns null when the widget is destroyed, so each call tests
 * it first.
 */
#include "ui/shell/frame/HControlAdapter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

std::string HControlAdapter::GetText() const {
  QWidget* w = m_Control.data();
  if (!w) return {};
  QString text;
  if (auto* label = qobject_cast<QLabel*>(w))
    text = label->text();
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    text = edit->text();
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    text = button->text();
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
    text = plain->toPlainText();
  else if (auto* rich = qobject_cast<QTextEdit*>(w))
    text = rich->toPlainText();
  else if (auto* combo = qobject_cast<QComboBox*>(w))
    text = combo->currentText();
  else
    text = w->windowTitle();
  return text.toStdString();
}

void HControlAdapter::SetText(const std::string& value) {
  QWidget* w = m_Control.data();
  if (!w) return;
  const QString text = QString::fromStdString(value);
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(text);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
    plain->setPlainText(text);
  else if (auto* rich = qobject_cast<QTextEdit*>(w))
    rich->setPlainText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable())
    combo->setEditText(text);
  else
    w->setWindowTitle(text);
  // Reached only when the control still exists, and also when the new text equals the old one.
  if (m_AfterSet) m_AfterSet();
}

void HControlAdapter::Enable() {
  if (m_Control) m_Control->setEnabled(true);
}

void HControlAdapter::Disable() {
  if (m_Control) m_Control->setEnabled(false);
}

// False for a control that is gone, and also while a parent widget is disabled, even after Enable.
bool HControlAdapter::IsEnabled() const { return m_Control && m_Control->isEnabled(); }

void HControlAdapter::SetFocus() {
  if (m_Control) m_Control->setFocus();
}
