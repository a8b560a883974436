// The canvas every skin picture is painted on (the shapes are in recording/DashPainting.cpp).
#include "ui/controls/SkinPainting.h"

#include <QPainter>

namespace kv::skin {

QPixmap Canvas(QSize size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  return pm;
}

}  // namespace kv::skin
