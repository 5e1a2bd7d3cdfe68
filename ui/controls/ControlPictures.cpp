/*
 * Turns a picture number into a pixmap in two steps: the table gives its file name and size, then
 * the file is read from the shared data folder. When the file is missing or cannot be decoded, a
 * simple drawing of the table's size takes its place. A number outside the table gives an empty
 * path and a null pixmap.
 */
#include "ui/controls/ControlPictures.h"

#include <QFileInfo>
#include <QPainter>

#include "platform/ProgramFolder.h"

namespace controls {
namespace {

struct PictureInfo {
  int id;
  const char* file;
  int width;
  int height;
};

constexpr PictureInfo kPictures[] = {
    {115, "frame_bottom.svg", 3, 3}, {116, "frame_left.svg", 3, 21},     {117, "frame_right.svg", 3, 21},
    {118, "frame_top.svg", 3, 3},    {124, "chooser_marks.svg", 48, 15},
};

const PictureInfo* Find(int id) {
  for (const PictureInfo& info : kPictures)
    if (info.id == id) return &info;
  return nullptr;
}

// The plain stand-in: edges in the frame's dark line, the marks as a tick and
// a bar.
QPixmap Plain(const PictureInfo& info) {
  QPixmap plain(info.width, info.height);
  plain.fill(Qt::transparent);
  QPainter painter(&plain);
  const QColor line(143, 136, 112);
  if (info.id == 124) {
    painter.setPen(QPen(QColor(60, 60, 40), 2));
    // The strip's images are 16 pixels wide: the tick spans x 19 to 28, inside image 1 (16 to 31),
    // and the bar x 36 to 43, inside image 2 (32 to 47).
    painter.drawPolyline(QPolygon({QPoint(19, 7), QPoint(22, 11), QPoint(28, 3)}));
    painter.fillRect(36, 6, 8, 2, QColor(160, 160, 140));
  } else if (info.id == 118) {
    painter.fillRect(0, 0, 3, 1, line);
  } else if (info.id == 115) {
    painter.fillRect(0, 2, 3, 1, line);
  } else {
    painter.fillRect(0, 0, info.width, info.height, Qt::white);
    painter.fillRect(info.id == 116 ? 0 : 2, 1, 1, info.height - 2, line);
  }
  return plain;
}

}  // namespace

QString ControlPictureFile(int id) {
  const PictureInfo* info = Find(id);
  if (!info) return QString();
  return QString::fromStdString(platform::SharedDataFolder()) + "/pictures/" + info->file;
}

QPixmap LoadControlPicture(int id) {
  const PictureInfo* info = Find(id);
  if (!info) return QPixmap();
  const QString file = ControlPictureFile(id);
  if (QFileInfo::exists(file)) {
    QPixmap picture(file);
    if (!picture.isNull()) return picture;
  }
  return Plain(*info);
}

}  // namespace controls
