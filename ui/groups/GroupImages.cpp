/*
 * Builds six icons, the unlocked kinds first and then the locked ones, so a locked kind stands
 * three places after its unlocked one: group_manual is at 1 and 4.
 */
#include "ui/groups/GroupImages.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap Picture(const QString& name, bool locked) {
  QPixmap picture(16, 16);
  // A new pixmap holds undefined pixels until it is filled.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QIcon(QStringLiteral(":/groups/%1.svg").arg(name)).paint(&painter, picture.rect());
  if (locked) QIcon(QStringLiteral(":/groups/group_lock.svg")).paint(&painter, picture.rect());
  return picture;
}

}  // namespace

std::vector<QIcon> GroupImages() {
  std::vector<QIcon> images;
  for (bool locked : {false, true})
    for (const char* name : {"group_auto", "group_manual", "group_managed"})
      images.emplace_back(Picture(QString::fromLatin1(name), locked));
  return images;
}
