#pragma once
#include <QColor>
#include <QLabel>
#include <QWidget>
#include <string>

// A label whose owner sets its background and text colours once; until then
// it looks like a plain label. The colours fill its whole area, and a new
// text repaints all of it, so a changing value leaves no trace of the old.
class GFontStatic : public QLabel {
 public:
  explicit GFontStatic(QWidget* parent = nullptr);
  void SetColors(const QColor& background, const QColor& text);
  bool HasColors() const { return m_colorsSet; }
  void SetText(const QString& text);

 private:
  QColor m_background;
  QColor m_text;
  bool m_colorsSet = false;
};

// The read-out panel of the screen views: paints a copy of its text itself,
// in a large bold face on a coloured field. The control's own text and the
// painted copy are apart: a panel attached to an item that already carries a
// text shows nothing until RefreshText or a new text.
class GDisplayStatic : public QWidget {
 public:
  // Text format flags (as the views pass them).
  static constexpr int kCenter = 0x1;
  static constexpr int kRight = 0x2;
  static constexpr int kVCenter = 0x4;  // with kSingleLine only
  static constexpr int kBottom = 0x8;   // with kSingleLine only
  static constexpr int kWordBreak = 0x10;
  static constexpr int kSingleLine = 0x20;
  static const QColor kField;  // RGB(222, 223, 165)

  explicit GDisplayStatic(QWidget* parent = nullptr);

  // The text of the item the panel is attached to; the painted copy stays as
  // it is.
  void AttachToItem(const QString& itemText);
  // Sets the text and repaints at once.
  void SetText(const char* text);
  void SetText(const QString& text);
  // Takes the painted copy from the control's own text and repaints.
  void RefreshText();
  // The text as the control answers it: the painted copy. Copies at most
  // size - 1 characters and a terminating zero; the number copied.
  int GetWindowText(char* buffer, int size) const;
  QString Text() const { return m_cache; }

  void SetColors(const QColor& background, const QColor& text);
  // In tenths of a point.
  void SetFontHeight(int tenthsOfPoint);
  // The face; "Terminal" means the desktop's fixed-width face.
  void SetFontFace(const QString& face) {
    m_face = face;
    update();
  }
  QFont PaintFont() const;

  int m_Format = kVCenter;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_windowText;
  QString m_cache;
  QString m_face = "Terminal";
  int m_fontHeight = 160;
  int m_fontWeight = 700;
  QColor m_background = kField;
  QColor m_text = Qt::black;
};
