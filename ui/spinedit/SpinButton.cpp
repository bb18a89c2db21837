// An arrow button of the spin field: a step on release, repeated while held.
#include "SpinButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace krel {

TSpinButton::TSpinButton(Arrow arrow, QWidget* parent)
    : QWidget(parent), arrow_(arrow) {
  // The field keeps the focus; the button is only a mouse target.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  // The coarse default may shift a repeat by 5 %, that is 20 ms at the start.
  repeat_.setTimerType(Qt::PreciseTimer);
  repeat_.setSingleShot(true);
  connect(&repeat_, &QTimer::timeout, this, &TSpinButton::Repeat);
}

void TSpinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  held_ = true;
  SetOver(true);
  repeat_.start(kRepeatDelayMs);
  emit Pressed();
}

void TSpinButton::mouseMoveEvent(QMouseEvent* event) {
  if (!held_) {
    event->ignore();
    return;
  }
  SetOver(rect().contains(event->position().toPoint()));
}

void TSpinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !held_) {
    event->ignore();
    return;
  }
  bool over = rect().contains(event->position().toPoint());
  Cancel();
  if (over) emit Stepped();
}

// The repeat keeps its beat while the pointer is off the button, and steps
// only while it is over it.
void TSpinButton::Repeat() {
  if (!held_) return;
  repeat_.start(kRepeatIntervalMs);
  if (over_) emit Stepped();
}

void TSpinButton::SetOver(bool over) {
  if (over_ == over) return;
  over_ = over;
  update();
}

// A hidden or disabled button may never see its release.
void TSpinButton::Cancel() {
  held_ = false;
  repeat_.stop();
  SetOver(false);
}

void TSpinButton::hideEvent(QHideEvent* event) {
  Cancel();
  QWidget::hideEvent(event);
}

void TSpinButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled()) Cancel();
  QWidget::changeEvent(event);
}

void TSpinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  option.initFrom(this);
  option.state |= IsDown() ? QStyle::State_Sunken : QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
  style()->drawPrimitive(arrow_ == Arrow::Up ? QStyle::PE_IndicatorSpinUp
                                             : QStyle::PE_IndicatorSpinDown,
                         &option, &painter, this);
}

}  // namespace krel
