// The window as a desktop program on the offscreen platform: its title, its
// menus and keys, an accessible name on every control, what it remembers
// between runs, a file that cannot be read, which files the media library is
// asked about, and a long reading shown with its progress and stopped with
// Cancel.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

#include <atomic>

#include "AlignDialog.h"
#include "AlignReference.h"
#include "FrameRateDialog.h"
#include "ShiftDialog.h"
#include "SyncDialog.h"
#include "timing_fixture.h"

namespace {

// The controls a user can reach, and what a screen reader calls each.
QStringList UnnamedControls(const QWidget* root) {
  QStringList unnamed;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                         qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                         qobject_cast<QProgressBar*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                         qobject_cast<QToolBar*>(widget);
    if (!control || widget->objectName().startsWith(QLatin1String("qt_"))) continue;  // Qt's own, such as scroll bars
    // The parts of a named control belong to it: a table's headers, a combo
    // box's list and edit, a spin box's edit.
    bool part = false;
    for (QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget())
      part = part || qobject_cast<QAbstractItemView*>(up) || qobject_cast<QComboBox*>(up) ||
             qobject_cast<QAbstractSpinBox*>(up);
    if (part) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
      unnamed << QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
  }
  return unnamed;
}

// Stands in for the media library: counts the files it is asked about, and
// takes none for a video.
std::atomic<int> media_probes{0};
bool CountingProbe(const std::string&) {
  ++media_probes;
  return false;
}

}  // namespace

class WindowTest : public QObject, protected krel::test::TimingFixture {
  Q_OBJECT

 private slots:
  void init() { ShowWindow(); }
  void cleanup() { CloseWindow(); }

  void theTitleNamesTheFile() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Krel Timing"));
    Open(Film());
    QCOMPARE(window_->windowTitle(), QStringLiteral("film.sub[*] \u2014 Krel Timing"));
    QVERIFY(!window_->isWindowModified());
    QCOMPARE(krel::ui::ApplicationTitle(), QStringLiteral("Krel Timing"));
    QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("summary"))->text(),
             QStringLiteral("5 lines, 1 malformed, 0 overlapping, 0 out of order \u00B7 frame-rate line 25 (25 fps)"));
  }

  void everyActionHasItsMenuAndKey_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("keys");
    QTest::newRow("actionOpen") << "File" << "Ctrl+O";
    QTest::newRow("actionSaveAs") << "File" << "Ctrl+Shift+S";
    QTest::newRow("actionQuit") << "File" << "Ctrl+Q";
    QTest::newRow("actionUndo") << "Edit" << "Ctrl+Z";
    QTest::newRow("actionRedo") << "Edit" << "Ctrl+Shift+Z";
    QTest::newRow("actionShift") << "Timing" << "Ctrl+T";
    QTest::newRow("actionFrameRate") << "Timing" << "Ctrl+R";
    QTest::newRow("actionSync") << "Timing" << "Ctrl+Y";
    QTest::newRow("actionAlign") << "Timing" << "Ctrl+L";
    QTest::newRow("actionTidy") << "Timing" << "";
    QTest::newRow("actionAbout") << "Help" << "";
  }
  void everyActionHasItsMenuAndKey() {
    QFETCH(QString, menu);
    QFETCH(QString, keys);
    auto* action = window_->findChild<QAction*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(action);
    QCOMPARE(action->shortcut().toString(), keys);
    bool in_menu = false;
    for (QAction* top : window_->menuBar()->actions())
      if (top->text().remove(QLatin1Char('&')) == menu) in_menu = top->menu()->actions().contains(action);
    QVERIFY(in_menu);
    QVERIFY(action->text().contains(QLatin1Char('&')));  // reachable by its letter too
  }

  void theToolsWaitForAFile() {
    for (const char* name : {"actionSaveAs", "actionShift", "actionFrameRate", "actionSync", "actionAlign", "actionTidy", "actionUndo"})
      QVERIFY2(!window_->findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
    Open(Film());
    for (const char* name : {"actionSaveAs", "actionShift", "actionFrameRate", "actionSync", "actionAlign", "actionTidy"})
      QVERIFY2(window_->findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
  }

  void everyControlHasAnAccessibleName() {
    Open(Film());
    QVERIFY2(UnnamedControls(window_.get()).isEmpty(), qPrintable(UnnamedControls(window_.get()).join(QStringLiteral(", "))));
    for (const auto& show : std::vector<std::function<void()>>{[this] { window_->ShowShift(); },
                                                               [this] { window_->ShowFrameRate(); },
                                                               [this] { window_->ShowSync(); },
                                                               [this] { window_->ShowAlign(); }}) {
      QStringList unnamed{QStringLiteral("<no dialog>")};
      krel::test::WhenDialogShows([&unnamed](QDialog* d) { unnamed = UnnamedControls(d); });
      show();
      QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }
  }

  // Keyboard alone: the table has the focus once a file is open, and Tab
  // goes on to the two fields above it.
  void tabGoesFromTheTableToTheFields() {
    Open(Film());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window_->table()));
    QStringList order;
    QWidget* at = window_->table();
    for (int i = 0; i < 2; ++i) {
      at = at->nextInFocusChain();
      while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible()) at = at->nextInFocusChain();
      order << at->objectName();
    }
    QCOMPARE(order, (QStringList{QStringLiteral("timesRate"), QStringLiteral("encoding")}));
  }

  void aFileWithoutFrameRateLineTakesTheChosenRateForItsTimes() {
    Open("{250}{300}a\r\n");
    auto* rate = window_->findChild<QComboBox*>(QStringLiteral("timesRate"));
    QVERIFY(rate->isEnabled());
    QCOMPARE(rate->currentText(), QStringLiteral("none"));
    QCOMPARE(Cell(0, krel::timing::LineTableModel::StartTime), QString());
    rate->setCurrentText(QStringLiteral("25"));
    QCOMPARE(Cell(0, krel::timing::LineTableModel::StartTime), QStringLiteral("0:00:10.000"));
  }

  void whatItRemembersBetweenRuns() {
    const QString path = Open(Film());
    window_->resize(700, 450);
    window_->findChild<QComboBox*>(QStringLiteral("encoding"))->setCurrentText(QStringLiteral("windows-1252"));
    QVERIFY(window_->close());
    CloseWindow(true);

    ShowWindow();
    QCOMPARE(window_->size(), QSize(700, 450));
    QCOMPARE(window_->findChild<QComboBox*>(QStringLiteral("encoding"))->currentText(), QStringLiteral("windows-1252"));
    auto* recent = window_->findChild<QMenu*>(QStringLiteral("menuRecent"));
    QVERIFY(!recent->actions().isEmpty());
    QCOMPARE(recent->actions()[0]->text(), QStringLiteral("&1 ") + path);  // the latest first
    dialogs_->Cancel();
    window_->findChild<QAction*>(QStringLiteral("actionOpen"))->trigger();
    QCOMPARE(dialogs_->requests.size(), 1);
    QCOMPARE(dialogs_->requests[0].file, dir().path() + QLatin1Char('/'));  // the last folder
    recent->actions()[0]->trigger();
    window_->job()->Wait();
    QCOMPARE(window_->FilePath(), path);
  }

  void aFileThatCannotBeReadShowsTheSystemsText() {
    window_->OpenFile(dir().filePath(QStringLiteral("missing.sub")));
    window_->job()->Wait();
    QCOMPARE(presenter_->errors, QList<QString>{QStringLiteral("File not found.")});
    QCOMPARE(window_->FilePath(), QString());
    QCOMPARE(window_->windowTitle(), QStringLiteral("Krel Timing"));
  }

  // The first bytes tell a file: the media library, which may read a whole
  // file to open it, is asked only of one that no subtitle reader takes.
  void onlyWhatNoSubtitleReaderTakesGoesToTheMediaLibrary_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("probes");
    QTest::addColumn<bool>("opened");
    QByteArray big;
    for (int i = 0; big.size() < (20 << 20); ++i)
      big += "{" + QByteArray::number(i * 10) + "}{" + QByteArray::number(i * 10 + 8) + "}A line|of text\r\n";
    const int video = krel::timing::ReadsVideo() ? 1 : 0;
    QTest::newRow("a 20 MB frame-based file") << "big.sub" << big << 0 << true;
    QTest::newRow("with a frame-rate line") << "rate.sub" << QByteArray("{1}{1}25\n{10}{20}Hello\n") << 0 << true;
    QTest::newRow("a SubRip file") << "times.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHello\n") << 0
                                   << false;
    QTest::newRow("bytes of no text") << "film.mkv" << QByteArray("\x1A\x45\xDF\xA3\0\0\0\x01\x42\x86", 10) << video
                                      << true;
    QTest::newRow("text of no subtitle kind") << "notes.sub" << QByteArray("Notes on the film.\n") << video << true;
  }
  void onlyWhatNoSubtitleReaderTakesGoesToTheMediaLibrary() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, probes);
    QFETCH(bool, opened);
    media_probes = 0;
    const krel::timing::MediaProbe before = krel::timing::SetMediaProbe(&CountingProbe);
    const QString path = Open(bytes, name);
    krel::timing::SetMediaProbe(before);
    QCOMPARE(media_probes.load(), probes);
    // Read as a file to fix, or kept for Align as a file of times.
    QCOMPARE(window_->FilePath() == path, opened);
    QCOMPARE(presenter_->messages.size(), opened ? 0 : 1);
  }

  void aLongReadingShowsItsProgressAndStopsOnCancel() {
    QByteArray film;
    for (int i = 0; i < 1000000; ++i) film += "{" + QByteArray::number(i) + "}{" + QByteArray::number(i + 1) + "}x\r\n";
    const QString path = dir().filePath(QStringLiteral("long.sub"));
    krel::test::WriteBytes(path, film);
    window_->OpenFile(path);
    auto* cancel = window_->findChild<QPushButton*>(QStringLiteral("cancelJob"));
    QVERIFY(cancel->isVisible());
    QVERIFY(window_->findChild<QProgressBar*>(QStringLiteral("progress"))->isVisible());
    QVERIFY(!window_->findChild<QAction*>(QStringLiteral("actionOpen"))->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    window_->job()->Wait();
    QVERIFY(!cancel->isVisible());
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("cancelled"));
    QCOMPARE(window_->FilePath(), QString());
    QCOMPARE(window_->model()->rowCount(), 0);  // its first lines, shown while it was read, are gone
    QCOMPARE(window_->windowTitle(), QStringLiteral("Krel Timing"));
    QVERIFY(window_->findChild<QAction*>(QStringLiteral("actionOpen"))->isEnabled());
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
