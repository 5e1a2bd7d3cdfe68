#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QStatusBar;
class QWidget;

// A note in a window's status bar about a change the user just made, which
// lasts only as long as what it speaks of: it goes when any of the widgets
// it names changes its value again or is hidden (its screen was switched
// away, its controls were swapped for others), when another message takes
// the bar, or when its time runs out.
class StatusNote : public QObject {
  Q_OBJECT

 public:
  // Shows the text in the bar for at most timeoutMs, speaking of the
  // widgets; a note shown before in the same bar goes first.
  static void Show(QStatusBar* bar, const QString& text, int timeoutMs, const std::vector<QWidget*>& about);

  // The note the bar shows now, or null.
  static StatusNote* Current(QStatusBar* bar);

 private:
  StatusNote(QStatusBar* bar, const QString& text);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void Watch(QWidget* widget);

 private slots:
  // What the note spoke of changed: the note goes from the bar.
  void Drop();

 private:
  QPointer<QStatusBar> m_Bar;
  QString m_Text;
  std::vector<QPointer<QWidget>> m_About;
  bool m_Dropped = false;
};
