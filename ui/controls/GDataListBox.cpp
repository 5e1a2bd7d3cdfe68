/*
 * Keeps a table of rows beside the list box's entries and paints the entries from the table.
 * Methods that add, replace or remove rows change both under the same index, because painting and
 * key lookup use an entry's index directly as the row number. The entry strings hold cell 1, while
 * DrawItem reads its texts from the rows and the stored widths.
 */
#include "ui/controls/GDataListBox.h"

#include <QPainter>

GDataListBox::GDataListBox(QWidget* parent) : GListBox(parent) {
  // Entry i shows row i, so the entries stay in the rows' order.
  SetSorted(false);
}

std::string GDataListBox::DisplayText(const HRow& row) { return row.size() > 1 ? row[1] : std::string(); }

std::string GDataListBox::GetItemText(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return std::string();
  const HRow& cells = m_rows[static_cast<size_t>(row)];
  return cells.empty() ? std::string() : cells[0];
}

void GDataListBox::SetColumnWidth(int column, int width) {
  if (column < 1) return;
  // The vector gets one slot more than the widths stored, because DrawItem runs while the column
  // is below its size. Setting column 1 to 80 on an empty vector makes two slots, puts 80 in slot
  // 0 and lets the loop reach column 1.
  if (column >= static_cast<int>(m_widths.size())) m_widths.resize(static_cast<size_t>(column) + 1, 0);
  m_widths[static_cast<size_t>(column) - 1] = width;
  update();
}

void GDataListBox::SetData(const HTable& table) {
  // The selected index is read before the entries are emptied; it is set again only if the new
  // list is long enough.
  const int selected = GListBox::GetCurSel();
  m_rows.clear();
  for (const HRow& row : table) m_rows.push_back(row);
  ResetContent();
  for (const HRow& row : m_rows) AddString(DisplayText(row));
  update();
  if (selected >= 0 && selected < GListBox::GetCount()) GListBox::SetCurSel(selected);
}

void GDataListBox::Clear() {
  m_rows.clear();
  ResetContent();
}

bool GDataListBox::GetRowAt(int row, HRow& out) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
  out = m_rows[static_cast<size_t>(row)];
  return true;
}

int GDataListBox::GetRow(int item, HRow& out) const { return GetRowAt(item, out) ? item : -1; }

void GDataListBox::SetRow(int item, const HRow& row) {
  if (item < 0 || item >= static_cast<int>(m_rows.size())) return;
  m_rows[static_cast<size_t>(item)] = row;
  // The entry shows the new display text in the same place.
  const int selected = GListBox::GetCurSel();
  // The entry's text is replaced by removing and inserting it, so a selection on this item has to
  // be set again afterwards.
  DeleteString(item);
  InsertString(item, DisplayText(row));
  if (selected == item) GListBox::SetCurSel(item);
}

void GDataListBox::DeleteItem(int item) {
  if (item < 0 || item >= static_cast<int>(m_rows.size())) return;
  m_rows.RemoveRow(static_cast<size_t>(item));
  DeleteString(item);
}

void GDataListBox::AddRow(const HRow& row) {
  m_rows.push_back(row);
  AddString(DisplayText(row));
}

void GDataListBox::GetItemText(int item, std::string& out) const { out = GetItemText(item); }

void GDataListBox::GetSelection(std::vector<int>& out) const {
  out.clear();
  if (GListBox::GetCurSel() >= 0) out.push_back(GListBox::GetCurSel());
}

void GDataListBox::CopyRows(HTable& target) const {
  for (const HRow& row : m_rows) target.push_back(row);
}

void GDataListBox::DrawItem(QPainter& painter, int index, int width, bool selected, bool hot) {
  painter.fillRect(QRect(0, 0, width, kRowHeight), kFieldColour);
  // Both corners belong to the rectangle: at a width of 100 it runs from x 12 to 94.
  const QRect textBox(QPoint(12, 1), QPoint(width - 5 - 1, kRowHeight - 1 - 1));
  if (selected) painter.fillRect(textBox, kSelectedColour);
  if (hot) DrawHoverMarker(painter);
  if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
  const HRow& row = m_rows[static_cast<size_t>(index)];
  painter.setPen(selected ? Qt::white : Qt::black);
  int x = textBox.left();
  for (int column = 1; column < static_cast<int>(m_widths.size()); ++column) {
    // An empty or missing cell takes up no width, so the columns after it move left.
    if (column >= static_cast<int>(row.size()) || row[static_cast<size_t>(column)].empty()) continue;
    if (x <= textBox.right()) {
      const QRect box(QPoint(x, textBox.top()), textBox.bottomRight());
      PaintText(painter, box, QString::fromStdString(row[static_cast<size_t>(column)]),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    }
    x += m_widths[static_cast<size_t>(column) - 1];
  }
}
