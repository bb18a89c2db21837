// krel-timing-screenshot FOLDER SUFFIX: draws Krel Timing with a sample film
// open into FOLDER/timing-window-SUFFIX.png, and after a shift of lines 4 to 9
// by 50 frames into FOLDER/timing-shifted-SUFFIX.png. Run it at each scale
// (QT_SCALE_FACTOR) on the offscreen platform.
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "Application.h"
#include "BackgroundJob.h"
#include "LineTableModel.h"
#include "TimingWindow.h"

namespace {

// A film's first minute at 25 fps: a frame-rate line, one malformed line,
// one overlap.
const char kFilm[] =
    "{1}{1}25\r\n"
    "{250}{310}Where were you last night?\r\n"
    "{320}{390}Out. Walking.|In the rain?\r\n"
    "{400}{470}It stopped an hour ago.\r\n"
    "{480}{560}You could have called.\r\n"
    "{555}{620}I did. Twice.\r\n"
    "{640}{700}The phone never rang.\r\n"
    "{ 710}{780}Then it was the wrong number.\r\n"
    "{790}{860}Sit down. Please.\r\n"
    "{870}{950}I would rather stand.\r\n"
    "{960}{1030}{y:i}As you like.\r\n"
    "{1040}{1120}Tell me what happened.\r\n"
    "{1130}{1200}Nothing happened.\r\n"
    "{1210}{1290}Nothing at all?\r\n"
    "{1300}{1370}A car stopped beside me.\r\n"
    "{1380}{1460}And?|And it drove on.\r\n"
    "{1470}{1540}That is all?\r\n"
    "{1550}{1630}That is all.\r\n";

bool Save(QWidget& window, const QString& path) {
  QApplication::processEvents();
  if (window.grab().save(path, "PNG")) return true;
  std::fprintf(stderr, "krel-timing-screenshot: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: krel-timing-screenshot FOLDER SUFFIX\n");
    return 64;
  }
  krel::ui::Application application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]), suffix = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir home;
  QFile film(home.filePath(QStringLiteral("film.sub")));
  if (!film.open(QIODevice::WriteOnly) || film.write(kFilm) != qint64(sizeof kFilm - 1)) return 1;
  film.close();

  krel::timing::TimingWindow window;
  window.resize(1000, 540);
  window.show();
  window.OpenFile(film.fileName());
  window.job()->Wait();
  QTest::qWait(100);
  if (!Save(window, folder + QStringLiteral("/timing-window-") + suffix + QStringLiteral(".png"))) return 1;

  QTableView* table = window.table();
  table->selectionModel()->select(
      QItemSelection(table->model()->index(3, 0), table->model()->index(8, 0)),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialog->findChild<QLineEdit*>(QStringLiteral("offset"))->setText(QStringLiteral("50"));
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  window.ShowShift();
  // No line highlighted, so every changed cell shows its mark.
  table->clearSelection();
  table->selectionModel()->setCurrentIndex(table->model()->index(12, 0), QItemSelectionModel::NoUpdate);
  return Save(window, folder + QStringLiteral("/timing-shifted-") + suffix + QStringLiteral(".png")) ? 0 : 1;
}
