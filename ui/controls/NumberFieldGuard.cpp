#include "ui/controls/NumberFieldGuard.h"

#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLineEdit>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "ui/controls/FieldLabel.h"
#include "ui/controls/NumberTextModel.h"

// A field left for the form's Cancel (or Close) button is let go: the form
// is being dismissed and what the field holds is thrown away with it.
bool NumberFieldGuard::FocusGoesToCancel() {
  auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  if (!button) return false;
  if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
    if (box->buttonRole(button) == QDialogButtonBox::RejectRole) return true;
  const QString text = button->text().remove('&').trimmed();
  return text.compare("Cancel", Qt::CaseInsensitive) == 0 || text.compare("Close", Qt::CaseInsensitive) == 0;
}

NumberFieldGuard::NumberFieldGuard(QLineEdit* edit, QWidget* holder, Rule rule, std::string field)
    : QObject(edit), m_edit(edit), m_holder(holder), m_rule(rule), m_field(std::move(field)) {}

NumberFieldGuard* NumberFieldGuard::Watch(QLineEdit* edit, Rule rule, std::string field, QWidget* holder) {
  if (!holder) holder = edit;
  auto* guard = new NumberFieldGuard(edit, holder, rule, std::move(field));
  // Pasted and dropped text is judged like typed text when the field is left.
  edit->setContextMenuPolicy(Qt::DefaultContextMenu);
  edit->setAcceptDrops(true);
  if (rule.limit) edit->setMaxLength(32767);
  holder->installEventFilter(guard);
  return guard;
}

std::string NumberFieldGuard::FieldName() const {
  if (!m_field.empty()) return m_field;
  return FieldNameFromLabels(m_edit, m_edit->parentWidget());
}

std::string NumberFieldGuard::Refusal() const {
  const std::string text = m_edit->text().toStdString();
  const std::string field = FieldName();
  if (m_rule.limit) {
    std::string refusal = NumberTextModel::CheckLength(text, field, m_rule.limit);
    if (!refusal.empty()) return refusal;
  }
  if (m_rule.check) return m_rule.check(text);
  if (m_rule.number && m_rule.whole) return NumberTextModel::CheckWhole(text, field);
  if (m_rule.number) return NumberTextModel::Check(text, field, m_rule.minusAllowed);
  return {};
}

bool NumberFieldGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_holder || event->type() != QEvent::FocusOut || m_refusing) return QObject::eventFilter(watched, event);
  const auto reason = static_cast<QFocusEvent*>(event)->reason();
  // A pop-up or another window taking the focus leaves the field as it is.
  if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || m_edit->isReadOnly() ||
      !m_holder->isEnabled() || !m_holder->isVisible() || FocusGoesToCancel())
    return QObject::eventFilter(watched, event);
  const std::string refusal = Refusal();
  if (refusal.empty()) return QObject::eventFilter(watched, event);
  m_refusing = true;
  ShowMessage(refusal, platform::kMbOk | platform::kMbIconWarning);
  m_holder->setFocus(Qt::OtherFocusReason);
  m_edit->selectAll();
  m_refusing = false;
  // The form does not see the field left: its text stays as typed.
  return true;
}
