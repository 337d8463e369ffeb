#include "window/FocusButton.h"

#include <QPainter>

namespace velk {

void FocusButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
  painter.setPen(pen);
  painter.drawRect(rect().adjusted(3, 3, -4, -4));
}

}  // namespace velk
