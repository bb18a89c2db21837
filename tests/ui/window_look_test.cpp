// The main window as drawn, in device pixels, at whatever scale the test runs
// under (CTest runs it at 100 %, at 150 % by Qt's scaling and at 144 dpi by
// the window's own): both bevels' lines, the
// "Add (Cut)" label within its place, and the offset field's text on the
// labels' baseline.
#include <QImage>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <memory>

#include "Controls.h"
#include "MainU.h"
#include "SpinEdit.h"
#include "window_under_test.h"

namespace {

// The rows of the window's picture that a control covers, in device pixels,
// with any row it shares with a neighbour.
struct Rows {
  int first;
  int last;
};
Rows DeviceRows(const QWidget* control, qreal ratio) {
  const QRect area(control->mapTo(control->window(), QPoint()), control->size());
  return {static_cast<int>(area.top() * ratio),
          static_cast<int>((area.bottom() + 1) * ratio + 0.999) - 1};
}

bool IsInk(QColor colour) { return colour.lightness() < 128; }

// The opaque colour of a pixel, whatever the picture's format.
QRgb ColourAt(const QImage& picture, int x, int y) { return picture.pixel(x, y) | 0xff000000u; }

// The lowest row with ink in the control's area, at least inset device
// pixels inside its left and right edges (the field's frame and arrows).
int LowestInkRow(const QImage& picture, const QWidget* control, qreal ratio, int left_inset,
                 int right_inset, int top_inset, int bottom_inset) {
  const QRect area(control->mapTo(control->window(), QPoint()), control->size());
  const int left = static_cast<int>(area.left() * ratio) + left_inset;
  const int right = static_cast<int>((area.right() + 1) * ratio) - right_inset;
  const int top = static_cast<int>(area.top() * ratio) + top_inset;
  const int bottom = static_cast<int>((area.bottom() + 1) * ratio) - bottom_inset;
  for (int y = bottom - 1; y >= top; --y) {
    for (int x = left; x < right; ++x) {
      if (IsInk(picture.pixelColor(x, y))) return y;
    }
  }
  return -1;
}

}  // namespace

class WindowLookTest : public QObject, protected krel::test::WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    ShowWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    picture_ = form_->grab().toImage();
    ratio_ = picture_.devicePixelRatio();
  }
  void cleanup() { CloseWindow(); }

  // Each bevel shows a dark row with a light one below it, both inside its
  // own rows, wherever its edges fall in device pixels.
  void bevels_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("top") << "bvlTop";
    QTest::newRow("bottom") << "bvlBottom";
  }
  void bevels() {
    QFETCH(QString, name);
    const auto* bevel = form_->findChild<QWidget*>(name);
    QVERIFY(bevel);
    const QRgb dark = bevel->palette().color(QPalette::Dark).rgb();
    const QRgb light = bevel->palette().color(QPalette::Light).rgb();
    const Rows rows = DeviceRows(bevel, ratio_);
    const int x = static_cast<int>(bevel->width() / 2 * ratio_);
    int dark_row = -1;
    for (int y = rows.first; y <= rows.last && dark_row < 0; ++y) {
      if (ColourAt(picture_, x, y) == dark) dark_row = y;
    }
    QVERIFY2(dark_row >= 0, qPrintable(QStringLiteral("no dark row in %1 at scale %2")
                                           .arg(name)
                                           .arg(ratio_)));
    QCOMPARE(ColourAt(picture_, x, dark_row + 1), light);
  }

  // "Add (Cut)" ends where its 44 pixels end, leaving the 12 before the field
  // (both in proportion where the window scales its own layout).
  void offsetLabelFitsItsPlace() {
    const double layout_scale = form_->logicalDpiY() / 96.0;
    const auto scaled = [layout_scale](int pixels) {
      return static_cast<int>(std::lround(pixels * layout_scale));
    };
    QVERIFY2(form_->lblFrames->width() <= scaled(44),
             qPrintable(QStringLiteral("%1 px wide").arg(form_->lblFrames->width())));
    QCOMPARE(form_->sedtFrames->x() - (form_->lblFrames->x() + scaled(44)), scaled(12));
    // Its accelerator still shows, so the '&' is not counted in the width.
    QCOMPARE(form_->lblFrames->width(), form_->lblFrames->sizeHint().width());
  }

  // The digits stand on the same baseline as "frames" (no descenders in
  // either), and so does "Add (Cut)" whose parentheses reach below it.
  void offsetOnTheLabelsBaseline() {
    form_->sedtFrames->setText(QStringLiteral("1230"));
    picture_ = form_->grab().toImage();
    const int frame = static_cast<int>(3 * ratio_);
    const int arrows = static_cast<int>(20 * ratio_);
    const int digits = LowestInkRow(picture_, form_->sedtFrames, ratio_, frame, arrows, frame, frame);
    const int label = LowestInkRow(picture_, form_->lblFrames1, ratio_, 0, 0, 0, 0);
    QVERIFY(digits > 0 && label > 0);
    QCOMPARE(digits, label);
  }

 private:
  QImage picture_;
  qreal ratio_ = 1.0;
};

QTEST_MAIN(WindowLookTest)
#include "window_look_test.moc"
