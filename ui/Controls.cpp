// The path field's caret and the bevel's line.
#include "Controls.h"

#include <QPainter>

namespace krel::ui {

PathEdit::PathEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFocusPolicy(Qt::ClickFocus);  // the mouse reaches it, Tab never does
  QPalette face = palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  setPalette(face);
}

void PathEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!hasFocus()) return;
  const QRect caret = cursorRect();
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  const int x = caret.center().x();
  painter.drawLine(x, caret.top(), x, caret.bottom());
}

Bevel::Bevel(QWidget* parent, Edge edge) : QWidget(parent), edge_(edge) {}

void Bevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int y = edge_ == Edge::Top ? 0 : height() - 2;
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, y, width() - 1, y);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, y + 1, width() - 1, y + 1);
}

}  // namespace krel::ui
