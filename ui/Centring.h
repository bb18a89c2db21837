// Centring a top-level window by its outer frame, title bar included.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace krel::ui {

// Where the top-left corner of a frame of the given size goes to stand at the
// centre of area, never above or left of the area's corner.
QPoint CentredFramePosition(const QRect& area, const QSize& frame);

// Centres the window's outer frame in area() when the window is first shown,
// and once more when it is first exposed: a window manager puts its frame
// around a window only as it maps it, so until then its size is not known.
void CentreByFrameWhenShown(QWidget* window, std::function<QRect()> area);

}  // namespace krel::ui
