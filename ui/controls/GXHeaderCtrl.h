#pragma once
#include <map>
#include <vector>

#include <QColor>
#include <QHeaderView>
#include <QPixmap>

// The header of the GXListCtrl: a flat header in the button face that paints
// every section itself. A section shows its image from the header's image
// list at the left (image 0 shows none; the check lists use 1 for an empty
// box and 2 for a ticked one), its bitmap at the right when it fits, and its
// title centred between them with an ellipsis when it does not fit. Engraved
// dividers part the sections and a raised frame runs around them.
class GXHeaderCtrl : public QHeaderView {
 public:
  static constexpr int kSpace = 6;  // between the pieces, and the inset at both ends

  explicit GXHeaderCtrl(QWidget* parent = nullptr);

  // The images the sections' image numbers select; all of one size.
  void SetImageList(const std::vector<QPixmap>& images);
  const std::vector<QPixmap>& ImageList() const { return m_images; }
  QSize ImageSize() const { return m_imageSize; }
  int GetItemImage(int section) const;
  void SetItemImage(int section, int image);
  void SetItemBitmap(int section, const QPixmap& bitmap);

  // Where a section's pieces go inside its rectangle, and the title as shown;
  // a piece not drawn has a null rectangle.
  struct Pieces {
    QRect image, bitmap, text;
    QString title;
  };
  Pieces LayoutSection(const QRect& rect, int section) const;

  QColor FaceColor() const { return m_face; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void TakeSystemColours();
  void DrawItem(QPainter& painter, const QRect& rect, int section) const;

  std::vector<QPixmap> m_images;
  QSize m_imageSize;
  std::map<int, int> m_itemImages;
  std::map<int, QPixmap> m_bitmaps;
  QColor m_highlight, m_shadow, m_face, m_text;
};
