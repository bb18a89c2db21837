// The main window on the offscreen platform: layout, start state, the two
// commands' outcomes on real files, the failure handler and the About text.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "AboutValues.h"
#include "Controls.h"
#include "MainU.h"
#include "Presentation.h"
#include "SpinEdit.h"
#include "window_under_test.h"

namespace {

// The caption or text that a control shows, whatever its kind.
QString CaptionOf(const QWidget* control) {
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  return QString();
}

// On failure, QVERIFY and QCOMPARE return only from this helper; the failure is still recorded,
// but the calling test goes on to its own checks.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the marker "<missing>" rather than an empty array, so a
// comparison against expected content fails with a readable value.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// The window form_, the global fmMain and the recording presenter_ come from the fixture base; the
// checks read its beeps, messages and errors. dir_ lives as long as this object, so every test
// function and data row shares one folder.
class MainWindowTest : public QObject, protected krel::test::WindowFixture {
  Q_OBJECT

 private slots:
  // Runs before every test function and every data row, so each starts with a fresh window.
  // Waiting for exposure lets the frame and geometry settle before they are compared.
  void init() {
    ShowWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QVERIFY(dir_.isValid());
  }
  // Closes the window after each row, so nothing typed or set carries into the next row.
  void cleanup() {
    CloseWindow();
  }

  // One row per control, tagged with its object name. Geometry is in parent coordinates at 96 dpi,
  // and the caption is the raw text, including the & mnemonic marker.
  void layout_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("tabStop");
    QTest::addColumn<bool>("sizedToText");
    // sized_to_text defaults to false, so only the three labels that follow their text pass it.
    const auto row = [](const char* name, const char* parent, QRect geometry, const char* caption,
                        bool tab_stop, bool sized_to_text = false) {
      QTest::newRow(name) << QString::fromLatin1(parent) << geometry
                          << QString::fromLatin1(caption) << tab_stop << sized_to_text;
    };
    // The top-level bands stack without gaps: pnlTop 0..57, bvlTop 57..66, the groups at 72 and
    // 200, bvlBottom 325..334, pnlBottom 334..368. That last edge equals the 368 window height
    // checked in window().
    row("pnlTop", "fmMain", {0, 0, 389, 57}, "", false);
    // For labels sized to their text, only the top-left corner is compared; the 60x13 here is not,
    // because the size must equal sizeHint.
    row("lblTitle", "pnlTop", {16, 6, 60, 13}, "Krel v1.1", false, true);
    row("lblInfo", "pnlTop", {32, 20, 353, 29},
        "Use this application when you have problems with the subtitles appearing earlier or "
        "later than expected",
        false);
    row("bvlTop", "fmMain", {0, 57, 389, 9}, "", false);
    row("gbOriginal", "fmMain", {16, 72, 361, 113}, " Original subtitle file ", false);
    row("edtOpen", "gbOriginal", {16, 28, 249, 21}, "", false);
    row("btnOpen", "gbOriginal", {280, 26, 65, 25}, "&Open", true);
    row("btnCheck", "gbOriginal", {16, 64, 105, 25}, "&Check Integrity", true);
    row("gbNew", "fmMain", {16, 200, 361, 113}, " New subtitle file ", false);
    row("edtSave", "gbNew", {16, 28, 249, 21}, "", false);
    row("btnSave", "gbNew", {280, 26, 65, 25}, "&Save As", true);
    row("lblFrames", "gbNew", {16, 69, 44, 13}, "&Add (Cut)", false, true);
    // The spin edit's caption is its current value, which starts at 0.
    row("sedtFrames", "gbNew", {72, 66, 89, 22}, "0", true);
    row("lblFrames1", "gbNew", {168, 69, 31, 13}, "frames", false, true);
    row("bvlBottom", "fmMain", {0, 325, 389, 9}, "", false);
    row("pnlBottom", "fmMain", {0, 334, 389, 34}, "", false);
    // The About button shows only an icon, so its caption is empty; it is also no tab stop, and
    // aboutButton checks NoFocus.
    row("sbtnAbout", "pnlBottom", {16, 7, 20, 22}, "", false);
    row("btnGenerate", "pnlBottom", {211, 5, 93, 25}, "&Generate", true);
    row("btnExit", "pnlBottom", {311, 5, 65, 25}, "E&xit", true);
  }
  void layout() {
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, tabStop);
    QFETCH(bool, sizedToText);
    // All rects in the table are pixel values at 96 dpi. On another dpi the row fails here first
    // rather than on a misleading geometry.
    QCOMPARE(form_->logicalDpiY(), 96);  // the table holds at 96 dpi

    // The data tag is the object name; findChild searches the whole tree under the form.
    auto* control = form_->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(CaptionOf(control), caption);
    // Only the TabFocus bit is tested, so a StrongFocus control counts as a tab stop and a
    // ClickFocus one does not.
    QCOMPARE(bool(control->focusPolicy() & Qt::TabFocus), tabStop);
    if (sizedToText) {
      QCOMPARE(control->pos(), geometry.topLeft());
      QCOMPARE(control->size(), control->sizeHint());
    } else {
      QCOMPARE(control->geometry(), geometry);
    }
  }

  void window() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Krel"));
    QCOMPARE(krel::ui::ApplicationTitle(), QStringLiteral("Krel"));
    // Qt would append a display name to the title of every other window.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // The global fmMain must point at the same window the fixture shows.
    QCOMPARE(fmMain, form_);
    QCOMPARE(form_->size(), QSize(389, 368));
    // Equal minimum and maximum sizes pin the window at 389x368.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());  // cannot be resized
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // Centred by the outer frame, which is larger than the client area here too.
    const QRect desktop = form_->screen()->virtualGeometry();
    const QRect frame = form_->frameGeometry();
    // The frame must be taller than the client area; otherwise centring the frame could not be
    // told apart from centring the client area.
    QVERIFY(frame.height() > form_->height());
    // Integer division floors, and std::max clamps to 0 when the frame is wider than the desktop.
    // Example: a 1024-wide desktop and a 391-wide frame give x = 316.
    QCOMPARE(frame.x(), std::max(0, (desktop.width() - frame.width()) / 2));
    QCOMPARE(frame.y(), std::max(0, (desktop.height() - frame.height()) / 2));

    QCOMPARE(form_->edtOpen->text(), QString());
    QCOMPARE(form_->edtSave->text(), QString());
    QCOMPARE(form_->sedtFrames->text(), QStringLiteral("0"));
    // The range is plus or minus ten million frames, stepping by 10.
    QCOMPARE(form_->sedtFrames->MinValue(), -10000000);
    QCOMPARE(form_->sedtFrames->MaxValue(), 10000000);
    QCOMPARE(form_->sedtFrames->Increment(), 10);
    QCOMPARE(form_->pnlTop->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(form_->lblTitle->font().bold());
    QVERIFY(form_->lblInfo->wordWrap());
    // The dialogs are children found by object name, and the member pointers must refer to those
    // same objects.
    QCOMPARE(form_->findChild<QObject*>(QStringLiteral("dlgOpen")), form_->dlgOpen);
    QCOMPARE(form_->findChild<QObject*>(QStringLiteral("dlgSave")), form_->dlgSave);
  }

  void aboutButton() {
    QToolButton* about = form_->sbtnAbout;
    QVERIFY(about->autoRaise());
    QCOMPARE(about->focusPolicy(), Qt::NoFocus);
    QCOMPARE(about->toolTip(), QStringLiteral("About this application"));
    // The icon is sampled at 16x16; the pixels below pin its picture.
    const QImage picture = about->icon().pixmap(16, 16).toImage();
    QCOMPARE(picture.size(), QSize(16, 16));
    QCOMPARE(qAlpha(picture.pixel(0, 15)), 0);  // the bottom-left colour is transparent
    QCOMPARE(picture.pixelColor(9, 13), QColor(191, 184, 191));
    QVERIFY(picture.pixelColor(5, 4) == QColor(255, 248, 0));

    QTest::mouseClick(about, Qt::LeftButton);
    // The About text is one message whose three lines are joined by CRLF, with nothing recorded as
    // an error.
    QCOMPARE(presenter_->messages,
             QList<QString>{QStringLiteral("Programmer: ") + krel::about::kAuthor +
                            QStringLiteral("\r\nHome page: ") + krel::about::kHomePage +
                            QStringLiteral("\r\nE-mail: ") + krel::about::kEmail});
    QVERIFY(!about->hasFocus());
  }

  // What a screen reader says for the controls that show no caption of their own.
  void accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("role");
    QTest::newRow("edtOpen") << "Original subtitle file"
                             << "The path of the original subtitle file, chosen with Open"
                             << int(QAccessible::EditableText);
    QTest::newRow("edtSave") << "New subtitle file"
                             << "The path of the new subtitle file, chosen with Save As"
                             << int(QAccessible::EditableText);
    QTest::newRow("sedtFrames") << "Add (Cut) frames"
                                << "Frames added to every subtitle, or cut when negative"
                                << int(QAccessible::EditableText);
    QTest::newRow("sbtnAbout") << "About Krel" << "About this application"
                               << int(QAccessible::Button);
  }
  void accessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(int, role);
    auto* control = form_->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    // The role column is stored as int, so the role is converted before comparing.
    QCOMPARE(int(accessible->role()), role);
  }

  // Typing, Backspace, Delete, Ctrl+X and Ctrl+V must all leave the path unchanged, because the
  // field is filled only by the dialogs.
  void pathFieldsTakeNoTyping() {
    form_->edtOpen->setText(QStringLiteral("/some/path.sub"));
    form_->edtOpen->setFocus();
    QTest::keyClicks(form_->edtOpen, QStringLiteral("xy"));
    QTest::keyClick(form_->edtOpen, Qt::Key_Backspace);
    QTest::keyClick(form_->edtOpen, Qt::Key_Delete);
    QTest::keyClick(form_->edtOpen, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(form_->edtOpen, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form_->edtOpen->text(), QStringLiteral("/some/path.sub"));
    // Read-only fields still allow selection, so Shift+Home must select text.
    QTest::keyClick(form_->edtOpen, Qt::Key_Home, Qt::ShiftModifier);  // selection still works
    QVERIFY(form_->edtOpen->hasSelectedText());
    // The field's base colour matches the form's button colour, which marks it as read-only.
    QCOMPARE(form_->edtOpen->palette().color(QPalette::Base),
             form_->palette().color(QPalette::Button));
  }

  // Each command through real files: the beep, the message or the error box.
  void commands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("original");  // a name in the folder, or empty
    // QByteArray() is null and differs from an empty but non-null array. Null rows write no file,
    // so gone.sub must never exist before failureLeavesWindowUsable, which runs later in
    // declaration order.
    QTest::addColumn<QByteArray>("content");  // null: the file does not exist
    QTest::addColumn<QString>("newPath");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("newContent");  // null: not written

    // Two well-formed lines with start and end frames; bad replaces the second with a line that
    // has no frames.
    const QByteArray good("{1}{2}Hello\r\n{10}{20}World\r\n");
    const QByteArray bad("{1}{2}Hello\r\nbroken\r\n");
    // A blank original path gives one beep and nothing else, even though a new path is set.
    QTest::newRow("check with no original path")
        << "check" << "" << QByteArray() << "new.sub" << 0 << 1 << "" << "" << QByteArray();
    QTest::newRow("check of a good file")
        << "check" << "orig.sub" << good << "" << 0 << 0 << "No errors found in orig.sub" << ""
        << QByteArray();
    QTest::newRow("check of a file with a malformed line")
        << "check" << "orig.sub" << bad << "new.sub" << 0 << 0
        << "1 errors found\r\nCheck %DIR%/krel_err.txt for details" << "" << QByteArray();
    QTest::newRow("check of a missing file")
        << "check" << "gone.sub" << QByteArray() << "new.sub" << 0 << 0 << ""
        << "File not found." << QByteArray();
    // Generating needs both a new path and a nonzero offset; a missing one of these gives a single
    // beep.
    QTest::newRow("generate with no new path")
        << "generate" << "orig.sub" << good << "" << 10 << 1 << "" << "" << QByteArray();
    QTest::newRow("generate with offset 0")
        << "generate" << "orig.sub" << good << "new.sub" << 0 << 1 << "" << "" << QByteArray();
    // An offset of -1 shifts both frames of every line: {1}{2} becomes {0}{1}, and {10}{20}
    // becomes {9}{19}.
    QTest::newRow("generate of a good file")
        << "generate" << "orig.sub" << good << "new.sub" << -1 << 0 << "%DIR%/new.sub generated"
        << "" << QByteArray("{0}{1}Hello\r\n{9}{19}World\r\n");
    // With an offset of 100, the good line {1}{2} becomes {101}{102}. The broken line is left out
    // of the output and counted in the message.
    QTest::newRow("generate of a file with a malformed line")
        << "generate" << "orig.sub" << bad << "new.sub" << 100 << 0
        << "%DIR%/new.sub generated (1 errors found)\r\nCheck %DIR%/krel_err.txt for details.\r\n"
           "Please correct the errors and then try again."
        << "" << QByteArray("{101}{102}Hello\r\n");
    // The folder does not exist, so creating the file fails; the path is shown in full, followed
    // by a full stop.
    QTest::newRow("generate into a missing folder")
        << "generate" << "orig.sub" << good << "no/such/new.sub" << 10 << 0 << ""
        << "Cannot create file %DIR%/no/such/new.sub." << QByteArray();
    QTest::newRow("generate from a missing file")
        << "generate" << "gone.sub" << QByteArray() << "new.sub" << 10 << 0 << ""
        << "File not found." << QByteArray();
  }
  void commands() {
    QFETCH(QString, command);
    QFETCH(QString, original);
    QFETCH(QByteArray, content);
    QFETCH(QString, newPath);
    QFETCH(int, offset);
    QFETCH(int, beeps);
    QFETCH(QString, message);
    QFETCH(QString, error);
    QFETCH(QByteArray, newContent);

    const QString dir = dir_.path();
    // Empty names stay empty, so blank fields exercise the no-path rows; other names are joined to
    // the shared folder.
    const auto in_dir = [&](const QString& name) { return name.isEmpty() ? name : dir + '/' + name; };
    if (!content.isNull()) WriteBytes(in_dir(original), content);
    form_->edtOpen->setText(in_dir(original));
    form_->edtSave->setText(in_dir(newPath));
    form_->sedtFrames->SetValue(offset);

    // Any command other than "check" clicks Generate.
    QTest::mouseClick(command == "check" ? form_->btnCheck : form_->btnGenerate, Qt::LeftButton);

    QCOMPARE(presenter_->beeps, beeps);
    // %DIR% in the expected texts stands for this run's temporary folder.
    message.replace("%DIR%", dir);
    error.replace("%DIR%", dir);
    // An empty expectation means no message at all, not one empty message.
    QCOMPARE(presenter_->messages, message.isEmpty() ? QList<QString>{} : QList<QString>{message});
    QCOMPARE(presenter_->errors, error.isEmpty() ? QList<QString>{} : QList<QString>{error});
    // Output is read back only for rows that expect a file.
    if (!newContent.isNull()) QCOMPARE(ReadBytes(in_dir(newPath)), newContent);
    // Whatever the outcome, the fields show what they showed.
    QCOMPARE(form_->edtOpen->text(), in_dir(original));
    QCOMPARE(form_->edtSave->text(), in_dir(newPath));
    QCOMPARE(form_->sedtFrames->Value(), offset);
  }

  // Paths go to the core exactly as the fields show them: a relative one is
  // taken from the current directory, blanks and all.
  void pathsPassedAsShown() {
    // The current directory is restored before any check, so a failed comparison cannot leave the
    // process in the temporary folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    // The original's name starts with a blank, which must reach the file system unchanged.
    WriteBytes(dir_.path() + "/ orig.sub", "{1}{2}x\r\n");
    form_->edtOpen->setText(QStringLiteral(" orig.sub"));
    form_->edtSave->setText(QStringLiteral("new.sub "));
    form_->sedtFrames->SetValue(5);
    form_->btnGenerate->click();
    QDir::setCurrent(previous);
    // The trailing blank in "new.sub " plus the blank before "generated" gives two blanks in a
    // row.
    QCOMPARE(presenter_->messages, QList<QString>{QStringLiteral("new.sub  generated")});
    // An offset of 5 turns {1}{2} into {6}{7}.
    QCOMPARE(ReadBytes(dir_.path() + "/new.sub "), QByteArray("{6}{7}x\r\n"));
  }

  // After a failure the window goes on: same fields, and the next command runs.
  void failureLeavesWindowUsable() {
    form_->edtOpen->setText(dir_.path() + "/gone.sub");
    form_->edtSave->setText(dir_.path() + "/new.sub");
    form_->sedtFrames->SetValue(30);
    QTest::mouseClick(form_->btnGenerate, Qt::LeftButton);
    // Only the error is recorded; no message or output.
    QCOMPARE(presenter_->errors, QList<QString>{QStringLiteral("File not found.")});
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->edtOpen->text(), dir_.path() + "/gone.sub");
    QCOMPARE(form_->sedtFrames->Value(), 30);

    // Creating the missing file lets the very next click succeed: {1}{2} plus 30 gives {31}{32}.
    WriteBytes(dir_.path() + "/gone.sub", "{1}{2}back\r\n");
    QTest::mouseClick(form_->btnGenerate, Qt::LeftButton);
    // The list holds one message: the failed run added only an error.
    QCOMPARE(presenter_->messages, QList<QString>{dir_.path() + "/new.sub generated"});
    QCOMPARE(ReadBytes(dir_.path() + "/new.sub"), QByteArray("{31}{32}back\r\n"));
  }

  void exitClosesTheWindow() {
    QTest::mouseClick(form_->btnExit, Qt::LeftButton);
    // Exit hides the window without showing any message or error box.
    QVERIFY(!form_->isVisible());
    QVERIFY(presenter_->messages.isEmpty() && presenter_->errors.isEmpty());
  }

 private:
  // Created once, with the test object, for all functions and rows.
  QTemporaryDir dir_;
};

// QTEST_MAIN creates the application and runs every private slot in declaration order; the moc
// include is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
