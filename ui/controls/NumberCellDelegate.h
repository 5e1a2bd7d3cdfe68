#pragma once
#include <functional>
#include <optional>
#include <string>

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QLineEdit;

// The in-place editor of a list's number cells. Every key reaches the cell's
// edit as in any field (Ctrl+A, Home, End and Shift+End select as anywhere);
// what is no number, or a number below zero where the cell takes none, is
// refused with a message naming the column when the user leaves the cell (by
// Tab, Enter, an arrow key, the focus or a command of the form), and the edit
// stays open with its text as typed. A number the cell takes reaches the
// model written plainly (no "$", no grouping). Leaving toward the form's
// Cancel or Close lets a refused edit go without a word. Other cells are
// edited as by the ordinary delegate.
class NumberCellDelegate : public QStyledItemDelegate {
 public:
  struct Cell {
    std::string field;          // the column's name in the message
    bool minusAllowed = false;  // a number may be below zero
  };
  // The number cell at an index; none for a cell edited otherwise.
  using CellOf = std::function<std::optional<Cell>(const QModelIndex&)>;

  NumberCellDelegate(QAbstractItemView* view, CellOf cellOf);

  // Called by a command of the form before it reads the list: a number edit
  // still open is taken into the model when its cell takes the text. Else
  // false: the user is told (unless the edit was refused just before, as the
  // focus left it for the command's button) and the edit keeps the focus.
  // While the form is being dismissed a refused edit is let go instead: it
  // closes without a word and the cell keeps its value.
  bool Settle(bool dismissing = false);

  // True while a number edit is open with a text its cell refuses: a form
  // that reloads its rows after a command leaves them be, so the edit stays.
  bool HoldsRefusedEdit() const;

  // The refusal for a text typed into a number cell; empty when it is taken.
  std::string Refusal(const QModelIndex& index, const QString& text) const;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* OpenEdit() const;
  // Tells the user why the open edit's text is refused and gives it the focus
  // back, its text selected for retyping.
  void Refuse(QLineEdit* edit, bool tell) const;
  // Opens the cell's edit again with the text the list closed it on.
  void Reopen(const QPersistentModelIndex& index, const QString& text) const;

  QAbstractItemView* m_view;
  CellOf m_cellOf;
  mutable QPointer<QLineEdit> m_open;
  mutable QPersistentModelIndex m_openIndex;
  // The edit's refusal was just shown as the focus left it: the command that
  // took the focus stops without telling it again.
  mutable bool m_told = false;
  mutable bool m_reopening = false;
};
