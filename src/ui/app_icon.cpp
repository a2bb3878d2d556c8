#include "ui/app_icon.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quirefold {

QIcon app_icon() {
  // Drawn here rather than left to QIcon, which reads SVG only where Qt's
  // SVG icon plugin happens to be installed.
  QSvgRenderer renderer(QStringLiteral(":/quirefold.svg"));
  QIcon icon;
  for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace quirefold
