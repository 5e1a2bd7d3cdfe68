/*
 * Finds a field's name in two passes over the scope's labels: a buddy wins outright, and otherwise
 * the distances on screen decide.
 */
#include "ui/controls/FieldLabel.h"

#include <algorithm>
#include <climits>

#include <QLabel>

#include "ui/controls/DateTextModel.h"

std::string FieldNameFromLabels(const QWidget* field, const QWidget* scope) {
  if (!field || !scope) return {};
  const auto labels = scope->findChildren<QLabel*>();
  for (QLabel* label : labels)
    if (label->buddy() == field) return DateTextModel::FieldName(label->text().toStdString());
  // Else the nearest label on the field's row, left of it.
  const QWidget* window = field->window();
  // Both rectangles are in window coordinates, since field and label may have different parents.
  const QRect own(field->mapTo(window, QPoint(0, 0)), field->size());
  QLabel* best = nullptr;
  int bestGap = INT_MAX;
  for (QLabel* label : labels) {
    const QString text = label->text();
    if (!label->isVisible() || std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
      continue;
    const QRect rect(label->mapTo(window, QPoint(0, 0)), label->size());
    const int middle = rect.center().y();
    if (middle < own.top() || middle > own.bottom() || rect.right() > own.left()) continue;
    const int gap = own.left() - rect.right();
    // With the field's left edge at 100, labels ending at 60 and 94 have gaps of 40 and 6, and the
    // second wins; on a tie the first one found stays.
    if (gap < bestGap) {
      bestGap = gap;
      best = label;
    }
  }
  return best ? DateTextModel::FieldName(best->text().toStdString()) : std::string();
}
