#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QScrollArea;
class QWidget;

// Keeps the keyboard's place in view in the window's scroll area when the
// screen shown is larger than the window: the control that takes the
// keyboard, by Tab, by its letter or from the program, and in a list the
// current cell as the arrows move it, even when the list is wider than the
// window; a list without rows, which has no cell to move, brings its
// next or previous column heading into view on Right and Left (its first
// and last on Home and End). So every chooser and every column of a screen
// is reached by keys at any window size, not only by the scroll bars. A
// click moves nothing: what it gives the focus stays under the pointer.
class ScrollFollowsKeyboard : public QObject {
 public:
  explicit ScrollFollowsKeyboard(QScrollArea& area);

  // Brings the widget (a list: its current cell) into view when the area
  // holds it.
  void Show(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnFocus(QWidget* now);
  void ShowCell(QAbstractItemView* view);
  // Shows the rectangle (in the widget's coordinates) in the area, as much
  // of it as the area holds from its top left.
  void ShowRect(QWidget* widget, const QRect& rect);
  // A list without rows: the heading the key steps to, shown. False when
  // the key is none of the four.
  bool StepHeading(QAbstractItemView* view, int key);

  QScrollArea& m_area;
  QPointer<QAbstractItemView> m_list;
  QMetaObject::Connection m_current;
};
