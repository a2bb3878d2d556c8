#include "ui/app_icon.h"

#include <QIcon>

#ifdef QUIREFOLD_ICON_IN_PROGRAM
namespace quirefold {

QIcon app_icon() {
  // No Qt Svg here: the icon is linked into the program (IDI_ICON1, made
  // from the same SVG), and Windows shows it for a window without its own.
  return {};
}

}  // namespace quirefold
#else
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
#endif
