// Centring by the outer frame: at the show, and again at the first expose.
#include "Centring.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace krel::ui {
namespace {

void Centre(QWidget* window, const QRect& area) {
  QMargins frame;
  if (const QWindow* handle = window->windowHandle()) frame = handle->frameMargins();
  // move() places the frame's top-left corner, as a window manager is told.
  window->move(CentredFramePosition(area, window->size().grownBy(frame)));
}

class FrameCentring : public QObject {
 public:
  FrameCentring(QWidget* window, std::function<QRect()> area)
      : QObject(window), window_(window), area_(std::move(area)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    QWindow* handle = window_->windowHandle();
    if (watched == window_ && event->type() == QEvent::Show) {
      window_->removeEventFilter(this);  // the first show only, not a restore
      area_at_show_ = area_();
      Centre(window_, area_at_show_);
      if (handle) handle->installEventFilter(this);
    } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
      handle->removeEventFilter(this);
      Centre(window_, area_at_show_);
    }
    return false;
  }

 private:
  QWidget* window_;
  std::function<QRect()> area_;
  QRect area_at_show_;
};

}  // namespace

QPoint CentredFramePosition(const QRect& area, const QSize& frame) {
  return area.topLeft() + QPoint(std::max(0, (area.width() - frame.width()) / 2),
                                 std::max(0, (area.height() - frame.height()) / 2));
}

void CentreByFrameWhenShown(QWidget* window, std::function<QRect()> area) {
  new FrameCentring(window, std::move(area));
}

}  // namespace krel::ui
