#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

// A text link: the caption in a small font over the parent's own background,
// underlined while the pointer is over it (never while disabled) until it is
// clicked; the pointing-hand cursor over it; Space clicks it when focused.
class GFontButton : public QAbstractButton {
 public:
  static const QColor kLinkColour;  // RGB(64, 64, 123)

  explicit GFontButton(int pointSizeTenths = 80, QWidget* parent = nullptr);
  // The caption's background becomes opaque in this colour.
  void SetTextBkColor(const QColor& colour);
  bool IsHot() const { return m_hot; }
  // The font the caption is drawn in now.
  QFont CurrentFont() const;
  QSize sizeHint() const override;

  bool m_MultiLine = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void SetHot(bool hot);

  QFont m_normalFont;
  QFont m_hotFont;
  QColor m_textColour = kLinkColour;
  QColor m_hotTextColour = kLinkColour;
  QColor m_textBackground = Qt::white;
  bool m_opaque = false;
  bool m_hot = false;
};

// A picture button: one picture per state (normal, pressed, pushed, hot,
// disabled; an empty slot shows the normal picture), the caption in white
// bold over the picture's left part, the size of the normal picture. One
// click per release inside it; with the keyboard focus a light dotted frame
// marks it.
class GBitmapButton : public QAbstractButton {
 public:
  enum State { kNormal = 0, kPressed = 1, kPushed = 2, kHot = 3, kDisabled = 4 };

  explicit GBitmapButton(QWidget* parent = nullptr);
  // The pictures by file (our SVGs or any picture file); an empty name leaves
  // the slot empty. False when the normal picture, or another one asked for,
  // does not load; the button then takes the normal picture's size.
  bool SetBitmaps(const QString& normal, const QString& pushed = QString(), const QString& hot = QString(),
                  const QString& disabled = QString());
  bool SetBitmaps(const QPixmap& normal, const QPixmap& pushed = QPixmap(), const QPixmap& hot = QPixmap(),
                  const QPixmap& disabled = QPixmap());
  // The state the button draws now.
  State DrawState() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap m_pictures[5];
  State m_state = kNormal;
};
