#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QTableWidget>

#include "ui/controls/GInPlaceEditors.h"

// A report list whose cells the user edits in place: a click on an editable
// cell, or Enter or F2 on the current one, lays a text box or a drop-down
// choice list exactly over the cell, and the edited text goes back into the
// cell when the editor closes. The texts live in the widget (the lists of
// the import, mark-to-market, 1099 totals and price dialogs are short).
// Column 0 is never edited. An owner-drawn list paints its rows itself and
// one cell per row in a colour of the owner's choice.
class GEditListCtrl : public QTableWidget {
 public:
  // The end of an edit as the list's owner sees it, after the cell took a
  // non-empty text: the row, the column, the text (none when cancelled).
  using EditEnded = InPlaceEditEnd;

  explicit GEditListCtrl(QWidget* parent = nullptr);
  ~GEditListCtrl() override;

  // Inserts a column at the position with its heading, alignment and width.
  void InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width);
  // Appends a row with the cells' texts.
  int AddRow(const std::vector<std::string>& cells);
  std::string CellText(int row, int column) const;
  void SetCellText(int row, int column, const std::string& text);
  Qt::Alignment ColumnAlignment(int column) const;

  // Puts the texts, in their order, in front of the choices; from then on
  // every editable cell is edited with the choice list.
  void AddChoice(const std::vector<std::string>& choices);
  const std::vector<std::string>& Choices() const { return m_Choices; }
  bool EditsAsText() const { return m_EditAsText; }
  // The cell painted in the colour when the list draws its own rows; only
  // the first call for an item counts.
  void SetCellColor(int item, int column, const QColor& colour);
  // The list draws its own rows: no selection colours, no focus frame, the
  // coloured cells.
  void SetOwnerDraw(bool ownerDraw);
  bool IsOwnerDraw() const { return m_ownerDraw; }
  // The colour recorded for the cell, if any.
  std::optional<QColor> CellColour(int item, int column) const;

  // Opens the editor the cell is edited with.
  virtual void EditCell(int item, int column);
  // The text editor or the choice editor over the cell; null when nothing
  // opened (no such item or column, or a column too narrow).
  GInPlaceEdit* EditText(int item, int column);
  GInPlaceCombo* EditChoice(int item, int column, const std::vector<std::string>& choices, const std::string& current);
  // The item under the point (viewport coordinates) and its column; -1 when
  // the point is on no cell.
  int HitTestEx(const QPoint& point, int* column) const;
  // The editor open now, or null.
  QWidget* ActiveEditor() const { return m_editor; }

  void SetEditEndedHandler(EditEnded handler) { m_editEnded = std::move(handler); }
  // Which characters typed into a cell's text editor are taken (a price
  // column takes digits and the point); all when none is set.
  using CharFilter = std::function<bool(int row, int column, int code)>;
  void SetCharFilter(CharFilter accepts) { m_charFilter = std::move(accepts); }
  // The column holds numbers the user types: every key reaches its editor;
  // what is no number, or is below zero where no minus is allowed, is
  // refused naming the field when the edit is left, and a number is handed
  // on written plainly (no "$", no grouping).
  void SetNumberColumn(int column, std::string field, bool minusAllowed);

  // The column whose text names a row (none at first). An edit then stays
  // with the row of its name while the rows are filled again under it:
  // after RowsRefilled the editor lies over that row, wherever it now is,
  // and the edit ends there; when no row has the name any more the edit is
  // dropped. Without a key column an edit ends in the row it was opened on.
  void SetKeyColumn(int column) { m_keyColumn = column; }
  // The rows were filled again: the open editor follows its row.
  void RowsRefilled();

  static constexpr int kMinTextWidth = 5;
  static constexpr int kMinChoiceWidth = 10;
  static constexpr int kChoiceRows = 7;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool IsReadOnlyColumn(int column) const { return m_ReadOnlyColumns.count(column) != 0; }

 private:
  // The rectangle an editor takes over the cell (after scrolling the cell
  // into view); empty when the cell cannot be edited.
  QRect EditorRect(int item, int column, int minWidth);
  void OnEndLabelEdit(int row, int column, const std::optional<std::string>& text);
  // The end of the edit opened on the row, reported where that row is now.
  InPlaceEditEnd EndOfEditOn(int item);
  // The row whose key-column text is the key; -1 when none is.
  int RowOfKey(const std::string& key) const;
  void TakeFocusForScroll();

  std::vector<std::string> m_Choices;
  bool m_EditAsText = true;
  std::set<int> m_ReadOnlyColumns{0};
  std::map<int, std::pair<QColor, int>> m_CellColours;
  bool m_ownerDraw = false;
  QPointer<QWidget> m_editor;
  EditEnded m_editEnded;
  CharFilter m_charFilter;
  std::map<int, std::pair<std::string, bool>> m_numberColumns;
  int m_keyColumn = -1;
  std::string m_editorKey;
};

// An editable list in which exactly two columns are edited: one with the
// text box, one with the choice list.
class GDateEditListCtrl : public GEditListCtrl {
 public:
  explicit GDateEditListCtrl(QWidget* parent = nullptr) : GEditListCtrl(parent) {}

  void SetTextColumn(int column) { m_TextColumn = column; }
  void SetChoiceColumn(int column) { m_ChoiceColumn = column; }
  int TextColumn() const { return m_TextColumn; }
  int ChoiceColumn() const { return m_ChoiceColumn; }

  void EditCell(int item, int column) override;

 private:
  int m_TextColumn = -1;
  int m_ChoiceColumn = -1;
};
