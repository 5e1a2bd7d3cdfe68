#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QFont>

// The flat push buttons of the screen views: drawn by the program in the
// colours of their state, lit up while the pointer is over them. A check
// value other than 0 latches the button (it keeps the latched look until the
// check is 0 again). The button clicks once for a release inside it, never
// for one outside; it takes the focus by Tab and Space clicks it.
class CHoverButton : public QAbstractButton {
 public:
  enum State { kNormal = 0, kPressed = 1, kLatched = 2, kHover = 3, kDisabled = 4 };

  explicit CHoverButton(QWidget* parent = nullptr);
  CHoverButton(const QString& text, QWidget* parent);

  // The check value; a zero value takes a latched button back to normal.
  void SetCheck(int check);
  int GetCheck() const { return m_Check; }
  // The state last reached by the pointer and the mouse.
  int GetState() const { return m_State; }
  // The state the button is drawn in now.
  int DrawnState() const;

  static QColor TextColor(int state);
  // An invalid colour stands for no border.
  static QColor BorderColor(int state);
  static QColor BackColor(int state);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // The shared bold font of the class ("Sans Serif", 11 point here).
  virtual const QFont& ButtonFont() const;
  // Draws the caption on the filled background, before the border.
  virtual void DrawCaption(QPainter& painter, int state);

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Rest();

  int m_State = kNormal;
  int m_Check = 0;
};

// The variant with a caption of two words on two lines and a direction arrow
// (the previous and next buttons): the caption at the left with the arrow at
// the right, or, aligned right, the arrow at the left.
class CHoverButton2 : public CHoverButton {
 public:
  explicit CHoverButton2(QWidget* parent = nullptr);
  CHoverButton2(const QString& text, QWidget* parent);

  // Qt::AlignLeft (the default) or Qt::AlignRight.
  void SetTextAlign(Qt::Alignment align);
  Qt::Alignment GetTextAlign() const { return m_TextAlign; }
  // Where the caption's line (0 or 1) is drawn, in the button's coordinates.
  QRect LineRect(int line) const;
  // The triangle of the arrow, in the button's coordinates.
  QPolygon ArrowPolygon() const;

  QSize sizeHint() const override;

 protected:
  const QFont& ButtonFont() const override;
  void DrawCaption(QPainter& painter, int state) override;

 private:
  Qt::Alignment m_TextAlign = Qt::AlignLeft;
};
