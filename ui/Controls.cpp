// The path field's caret and the bevel's line.
#include "Controls.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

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

// A dark row above a light one, each of whole device pixels inside the
// bevel: at a fractional scale (150 %) an edge of the bevel falls inside a
// device row that the neighbouring panel paints over, and a line drawn on
// the edge itself would vanish there.
void Bevel::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  const qreal top = mapTo(window(), QPoint()).y() * ratio;  // in device pixels
  const qreal bottom = top + height() * ratio;
  const int thickness = std::max(1, static_cast<int>(ratio));
  const int first = edge_ == Edge::Top ? static_cast<int>(std::ceil(top))
                                       : static_cast<int>(std::floor(bottom)) - 2 * thickness;
  const auto row = [&](int device_row) {
    return QRectF(0, (device_row - top) / ratio, width(), thickness / ratio);
  };
  QPainter painter(this);
  painter.fillRect(row(first), palette().color(QPalette::Dark));
  painter.fillRect(row(first + thickness), palette().color(QPalette::Light));
}

void AlignBaselines(QLineEdit* field, const QLabel* label) {
  const QFontMetrics label_metrics = label->fontMetrics();
  const int label_baseline =
      label->y() + (label->height() - label_metrics.height()) / 2 + label_metrics.ascent();
  // A line edit centres its text line between the frames, rounding down.
  const QFontMetrics field_metrics = field->fontMetrics();
  const int frame =
      field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field)
                        : 0;
  const int inner = field->height() - 2 * frame;
  const int field_baseline =
      field->y() + frame + (inner - field_metrics.height() + 1) / 2 + field_metrics.ascent();
  // A margin of 2n on one side moves the centred line by exactly n.
  const int lower_by = label_baseline - field_baseline;
  QMargins margins = field->textMargins();
  margins.setTop(lower_by > 0 ? 2 * lower_by : 0);
  margins.setBottom(lower_by < 0 ? -2 * lower_by : 0);
  field->setTextMargins(margins);
}

}  // namespace krel::ui
