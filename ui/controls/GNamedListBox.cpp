/*
 * Draws a list of progress entries whose data is kept apart from the list itself: the base list
 * holds each entry's key as its text, and m_records holds the record under that key. SetItem
 * brings both in, the setters change a record and repaint its entry, and DrawItem looks the record
 * up again at each paint. Sorting is off, so an index keeps meaning the same entry as more are
 * added.
 */
#include "ui/controls/GNamedListBox.h"

#include <algorithm>

#include <QPainter>

const QColor GNamedListBox::kFrameColour(107, 97, 99);
const QColor GNamedListBox::kBarColour(64, 123, 64);

namespace {

// Built on first use and kept until the program ends, so RecordAt can hand out a reference to it.
const GNamedListRecord& EmptyRecord() {
  static const GNamedListRecord empty;
  return empty;
}

}  // namespace

GNamedListBox::GNamedListBox(QWidget* parent) : GListBox(parent) {
  // Entry i is the sync dialog's account line i.
  SetSorted(false);
}

// A title of 16 stays whole, while one of 17 becomes 14 + 3 and is again 17 long.
std::string GNamedListBox::ShownTitle(const std::string& title) {
  return title.size() > 16 ? title.substr(0, 14) + "..." : title;
}

// The record is stored before the entry is added, so the entry has its data when it is first
// drawn. For a key already known, later changes go through SetItemNote and SetItemValue.
void GNamedListBox::SetItem(const GNamedListRecord& record) {
  m_records.emplace(record.key, record);
  int index = FindStringExact(record.key);
  if (index < 0) index = AddString(record.key);
  InvalidateItem(index);
}

GNamedListRecord* GNamedListBox::MutableRecordAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  const std::string& key = ItemText(index);
  if (key.empty()) return nullptr;  // the shared empty record is never written
  // Finds the record or makes an empty one. The pointer returned stays good while other keys are
  // added, since a std::map does not move its elements.
  const auto place = m_records.try_emplace(key).first;
  place->second.key = key;
  return &place->second;
}

const GNamedListRecord& GNamedListBox::RecordAt(int index) const {
  if (index < 0 || index >= GetCount()) return EmptyRecord();
  const std::string& key = ItemText(index);
  if (key.empty()) return EmptyRecord();
  const auto found = m_records.find(key);
  return found == m_records.end() ? EmptyRecord() : found->second;
}

void GNamedListBox::SetItemNote(int index, const std::string& note) {
  GNamedListRecord* record = MutableRecordAt(index);
  // An unchanged note ends here, which saves a repaint when the same status is reported again.
  if (record == nullptr || record->note == note) return;
  record->note = note;
  InvalidateItem(index);
}

void GNamedListBox::SetItemValue(int index, int value) {
  GNamedListRecord* record = MutableRecordAt(index);
  if (record == nullptr || record->value == value) return;
  record->value = value;
  InvalidateItem(index);
}

// The selected and hot states are ignored, so an entry looks the same in both.
void GNamedListBox::DrawItem(QPainter& painter, int index, int width, bool, bool) {
  const GNamedListRecord& record = RecordAt(index);
  painter.fillRect(QRect(0, 0, width, kRowHeight), Qt::white);
  QFont bold = font();
  bold.setBold(true);
  QFont normal = font();
  normal.setBold(false);
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  painter.setPen(Qt::black);
  painter.setFont(bold);
  // The title stops where the note begins, whatever the width of the
  // desktop's font.
  painter.save();
  // At width 400 this is min(388, 108) - 1, so the title's last pixel column is 107, short of the
  // note at 112. The -1 is there because a QRect made from two points includes both. IntersectClip
  // keeps the clip already set.
  painter.setClipRect(QRect(QPoint(0, 0), QPoint(std::min(width - 12, 112 - 4) - 1, kRowHeight - 1)), Qt::IntersectClip);
  PaintText(painter, QRect(QPoint(12, 0), QPoint(width - 12 - 1, kRowHeight - 1)),
            QString::fromStdString(ShownTitle(record.title)), flags);
  painter.restore();
  painter.setFont(normal);
  // At a width of 124 or less no room is left for the note, and it is not drawn.
  if (width - 12 > 112) {
    PaintText(painter, QRect(QPoint(112, 0), QPoint(width - 12 - 1, kRowHeight - 1)),
              QString::fromStdString(record.note), flags);
  }
  // At 0 neither bar nor text appears; 40 fills x 229 to 268 and writes "40%".
  if (record.value > 0) {
    painter.fillRect(QRect(229, 3, record.value, 10), kBarColour);
    painter.setPen(Qt::white);
    PaintText(painter, QRect(QPoint(232, 0), QPoint(331, kRowHeight - 1)), QString("%1%").arg(record.value),
              Qt::AlignCenter | Qt::TextSingleLine);
  }
}

void GNamedListBox::DrawFrame(QPainter& painter) {
  const int w = width();
  const int h = height();
  painter.fillRect(QRect(0, 0, w, kTopInset), Qt::white);
  painter.fillRect(QRect(0, 0, w, kBorder), kFrameColour);
  painter.fillRect(QRect(0, 0, kBorder, h), kFrameColour);
  painter.fillRect(QRect(w - kBorder, 0, kBorder, h), kFrameColour);
  // The bottom strip is filled before the lower frame line, which lies over its last two rows; the
  // arrows go on top.
  const int barTop = h - kBarHeight;
  painter.fillRect(QRect(kBorder, barTop, w - 2 * kBorder, kBarHeight), Qt::white);
  painter.fillRect(QRect(0, h - 2, w, 2), kFrameColour);
  DrawArrows(painter, barTop);
}
