#pragma once
#include <QObject>
#include <QString>

class QLabel;

// Keeps a word-wrapped label as tall as its lines at the width it has. A
// window's layout does not grow for wrapped lines by itself: at a narrow
// width the label would need more lines than the layout gave it, and the
// lines would lie over the controls beside it. With the label's minimum
// height following its width, the layout (and the window's minimum size)
// make room instead.
class WrappedLabelFit : public QObject {
 public:
  // The fit belongs to the label. With roomFor, the label is kept as tall as
  // that text would be as well (the longest of the texts it shows in turn),
  // so the controls around it do not move as its text changes.
  static WrappedLabelFit* Watch(QLabel* label, const QString& roomFor = QString());
  // Fits the label to its present width and text again.
  void Fit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WrappedLabelFit(QLabel* label, const QString& roomFor);

  QLabel* m_label;
  QString m_roomFor;
};
