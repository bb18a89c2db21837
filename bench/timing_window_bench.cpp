// krel-timing-bench [LINES]: Krel Timing on a film of LINES lines (1.8
// million by default, about 100 MB) on the offscreen platform. Times the
// first lines shown, the whole reading, a page scrolled, a shift of every
// line and its undo; measures the memory the open file takes beside its
// size. Wall times on a shared machine swing with its load: the processor
// time of the reading alone is printed beside them.
// Prints each against its target and exits 1 when one is missed.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "BackgroundJob.h"
#include "LineTableModel.h"
#include "TimingWindow.h"
#include "krel/subtitle_document.h"
#include "subtitle_maker.h"

namespace {

constexpr double kFirstLinesSeconds = 0.2;  // a 100 MB file shows its first lines within 0.2 s
constexpr double kMemoryShare = 2.0;        // and takes less than twice its size
constexpr double kPageMs = 16.0;            // a page scrolls within a frame of a 60 Hz screen

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

double ProcessorMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Written a block at a time, so that making the file adds nothing to the peak.
std::uint64_t MakeFilm(const std::string& path, long lines) {
  std::ofstream out(path, std::ios::binary);
  krel::bench::SubtitleMaker maker(0, 7);
  std::string block = "{1}{1}25\r\n";
  std::uint64_t size = 0;
  for (long i = 1; i < lines; ++i) {
    maker.AppendLine(block);
    if (block.size() > (1 << 20) || i + 1 == lines) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      size += block.size();
      block.clear();
    }
  }
  return size;
}

bool Report(const char* what, double value, const char* unit, double target) {
  const bool holds = value < target;
  std::printf("%-28s %9.1f %-4s target < %.1f %s  ratio %.2f %s\n", what, value, unit, target, unit, value / target,
              holds ? "ok" : "MISSED");
  return holds;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1800000;
  QApplication application(argc, argv);
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("film.sub")).toStdString();
  const std::uint64_t size = MakeFilm(path, lines);
  const double file_mib = static_cast<double>(size) / (1 << 20);
  std::printf("file: %.1f MiB, %ld lines\n", file_mib, lines);

  QElapsedTimer clock;
  clock.start();
  const double cpu_before = ProcessorMs();
  { const auto alone = krel::SubtitleDocument::Read(path); }
  std::printf("%-28s %9.1f ms, %.1f ms of processor time\n", "read into memory alone",
              static_cast<double>(clock.nsecsElapsed()) / 1e6, ProcessorMs() - cpu_before);

  krel::timing::TimingWindow window;
  window.resize(1000, 700);
  window.show();
  QApplication::processEvents();
  const double baseline = ResidentMiB();
  clock.restart();
  window.OpenFile(QString::fromStdString(path));
  // The first lines show while the rest is read.
  while (window.model()->rowCount() == 0 && window.job()->Running()) QApplication::processEvents();
  window.table()->viewport()->repaint();
  const double first_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  window.job()->Wait();
  window.table()->viewport()->repaint();
  const double whole_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double open_mib = ResidentMiB() - baseline;

  // Pages all through the file, each drawn before the next.
  QScrollBar* bar = window.table()->verticalScrollBar();
  constexpr int kPages = 400;
  clock.restart();
  for (int page = 0; page < kPages; ++page) {
    bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * page / (kPages - 1)));
    window.table()->viewport()->repaint();
  }
  const double page_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6 / kPages;

  // A shift of every line, applied as a user would, and its undo.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    dialog->findChild<QLineEdit*>(QStringLiteral("offset"))->setText(QStringLiteral("25"));
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  window.table()->clearSelection();
  clock.restart();
  window.ShowShift();
  window.table()->viewport()->repaint();
  const double shift_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  clock.restart();
  window.undoStack()->undo();
  window.table()->viewport()->repaint();
  const double undo_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double peak_mib = PeakMiB() - baseline;

  bool holds = Report("first lines shown", first_ms / 1000, "s", kFirstLinesSeconds);
  holds = Report("memory once open / file", open_mib / file_mib, "x", kMemoryShare) && holds;
  holds = Report("peak memory / file", peak_mib / file_mib, "x", kMemoryShare) && holds;
  holds = Report("a page scrolled and drawn", page_ms, "ms", kPageMs) && holds;
  std::printf("%-28s %9.1f ms\n", "the whole file read", whole_ms);
  std::printf("%-28s %9.1f ms\n", "a shift of every line", shift_ms);
  std::printf("%-28s %9.1f ms\n", "its undo", undo_ms);
  std::printf("memory once open: %.1f MiB, peak above the empty window: %.1f MiB\n", open_mib, peak_mib);
  return holds ? 0 : 1;
}
