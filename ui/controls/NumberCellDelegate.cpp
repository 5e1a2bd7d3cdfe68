/*
 * Edits number cells in a plain line edit and keeps that edit open while its text is refused. A
 * text can be judged at three points: a leaving key or lost focus in eventFilter, a form command
 * through Settle, and the view's own commit in setModelData. All of them ask Refusal. The mutable
 * members carry the open edit, its cell and whether the user was already told from one point to
 * the next.
 */
#include "ui/controls/NumberCellDelegate.h"

#include <utility>

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "ui/controls/NumberFieldGuard.h"
#include "ui/controls/NumberTextModel.h"

NumberCellDelegate::NumberCellDelegate(QAbstractItemView* view, CellOf cellOf)
    : QStyledItemDelegate(view), m_view(view), m_cellOf(std::move(cellOf)) {}

// An index that is no number cell gives an empty refusal, the same answer as for a text that is
// taken.
std::string NumberCellDelegate::Refusal(const QModelIndex& index, const QString& text) const {
  const std::optional<Cell> cell = m_cellOf(index);
  if (!cell) return {};
  return NumberTextModel::Check(text.toStdString(), cell->field, cell->minusAllowed);
}

QWidget* NumberCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  if (!m_cellOf(index)) return QStyledItemDelegate::createEditor(parent, option, index);
  auto* edit = new QLineEdit(parent);
  QStyleOptionViewItem look(option);
  initStyleOption(&look, index);
  edit->setAlignment(look.displayAlignment);
  m_open = edit;
  // A persistent index keeps naming the same cell when rows are inserted or moved while the edit
  // is open.
  m_openIndex = index;
  m_told = false;
  return edit;
}

void NumberCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit || !m_cellOf(index)) {
    QStyledItemDelegate::setModelData(editor, model, index);
    return;
  }
  const QString text = edit->text();
  if (Refusal(index, text).empty()) {
    model->setData(index, QString::fromStdString(NumberTextModel::Plain(text.toStdString())), Qt::EditRole);
    return;
  }
  // The list moves on regardless (a click on another cell): the cell keeps
  // its value, the user is told, and the edit opens again as it was. A list
  // going away with its window drops the edit without a word.
  if (!m_view->isVisible()) return;
  // m_told means the message was already shown as the focus left the edit, so one departure brings
  // one message.
  if (!m_told) ShowMessage(Refusal(index, text), platform::kMbOk | platform::kMbIconWarning);
  m_told = false;
  Reopen(index, text);
}

// A closed edit may live on hidden until Qt deletes it, so it must be visible as well as existing.
QLineEdit* NumberCellDelegate::OpenEdit() const { return m_open && m_open->isVisible() ? m_open.data() : nullptr; }

void NumberCellDelegate::Refuse(QLineEdit* edit, bool tell) const {
  if (tell) ShowMessage(Refusal(m_openIndex, edit->text()), platform::kMbOk | platform::kMbIconWarning);
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}

void NumberCellDelegate::Reopen(const QPersistentModelIndex& index, const QString& text) const {
  m_reopening = true;
  // Waits for the next turn of the event loop, as the view is still closing the old edit when
  // setModelData runs. Meanwhile m_reopening makes Settle hold back a command and HoldsRefusedEdit
  // answer true.
  QTimer::singleShot(0, m_view, [this, index, text] {
    m_reopening = false;
    if (!index.isValid()) return;
    m_view->setCurrentIndex(index);
    m_view->edit(index);
    if (QLineEdit* edit = OpenEdit()) {
      // The view fills a new edit with the model's value; the refused text replaces it.
      edit->setText(text);
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
    }
  });
}

bool NumberCellDelegate::HoldsRefusedEdit() const {
  if (m_reopening) return true;
  QLineEdit* edit = OpenEdit();
  return edit && !Refusal(m_openIndex, edit->text()).empty();
}

bool NumberCellDelegate::Settle(bool dismissing) {
  if (m_reopening && !dismissing) return false;
  QLineEdit* edit = OpenEdit();
  if (!edit) return true;
  if (Refusal(m_openIndex, edit->text()).empty()) {
    // Committing has to come first: it makes the view call setModelData with the edit, which
    // closing then takes away.
    emit commitData(edit);
    emit closeEditor(edit, QAbstractItemDelegate::NoHint);
    return true;
  }
  if (dismissing) {
    m_told = false;
    emit closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
    return true;
  }
  // Typing abc and clicking a command button shows the message on FocusOut; this call then refuses
  // silently, and clearing m_told lets the next command tell again.
  const bool tell = !m_told;
  m_told = false;
  Refuse(edit, tell);
  return false;
}

bool NumberCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit || edit != m_open) return QStyledItemDelegate::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // A key typed after a refusal (a mnemonic among them) is a new try.
      m_told = false;
      break;
    case QEvent::KeyPress: {
      m_told = false;
      const int key = static_cast<QKeyEvent*>(event)->key();
      const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
      const bool leaving = enter || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up ||
                           key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
      if (!leaving) break;
      if (!Refusal(m_openIndex, edit->text()).empty()) {
        Refuse(edit, true);
        return true;
      }
      if (enter) {
        // Enter ends the edit; the form's default button waits for the next.
        emit commitData(edit);
        emit closeEditor(edit, QAbstractItemDelegate::NoHint);
        return true;
      }
      break;
    }
    case QEvent::FocusOut: {
      // A text the cell takes goes on to the base filter, which commits it and closes the edit.
      if (Refusal(m_openIndex, edit->text()).empty()) break;
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // A pop-up or another window (a message) takes the focus for a while:
      // the edit stays open as typed.
      if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return true;
      if (NumberFieldGuard::FocusGoesToCancel() || !m_view->isVisible()) {
        emit closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
        return true;
      }
      Refuse(edit, true);
      m_told = true;
      // Passing the event on would let the base filter commit and close the refused edit.
      return true;
    }
    default:
      break;
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}
