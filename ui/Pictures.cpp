// The question mark as an XPM, and the program icon from the resources.
#include "Pictures.h"

#include <QBitmap>
#include <QImage>

static void InitKrelResources() { Q_INIT_RESOURCE(krel); }  // the resources of a static library

namespace krel::ui {
namespace {

// A yellow question mark with a dark-yellow outline, a black shadow to its
// right and below and a few light highlights, on pure green.
const char* const kQuestionMark[] = {
    "16 16 6 1",
    ". c #00FF00",
    "o c #7F7800",
    "y c #FFF800",
    "k c #000000",
    "h c #FFF8FF",
    "l c #BFB8BF",
    "................",
    ".....oooooo.....",
    "....oyhhyyyo....",
    "...oyhyooooyok..",
    "...oyyok..oyyok.",
    "....ook...oyyok.",
    "..........oyyok.",
    ".........oyyok..",
    "........oyyok...",
    ".......oyyok....",
    ".......oyyok....",
    "........ookk....",
    ".......ooook....",
    ".......oylyok...",
    ".......oyyyok...",
    "........oookk...",
};

}  // namespace

QIcon ProgramIcon() {
  InitKrelResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    icon.addFile(QStringLiteral(":/icons/krel-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QPixmap AboutPicture() {
  QImage image(kQuestionMark);
  const QRgb transparent = image.pixel(0, image.height() - 1);
  QPixmap picture = QPixmap::fromImage(image);
  picture.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskInColor)));
  return picture;
}

}  // namespace krel::ui
