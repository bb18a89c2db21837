// The presentation of outcomes: the message box of the program's own, the
// error box, the failure handler and the application's last-resort guard;
// and the program entry's display check.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <stdexcept>

#include "Application.h"
#include "FailureHandler.h"
#include "MessageBox.h"
#include "Pictures.h"
#include "Presentation.h"
#include "Startup.h"
#include "krel/failures.h"
#include "seams.h"

// Lets Qt::Key be a column type in messageBoxCloses_data.
Q_DECLARE_METATYPE(Qt::Key)

namespace {

// The width threshold for the message box: beyond it, text must wrap unless a word cannot be
// broken.
int HalfScreenWidth() { return QGuiApplication::primaryScreen()->geometry().width() / 2; }

// Runs check on the box that comes up next, once it is up, and then closes
// it by key if check did not, so that a failing test never hangs.
void OnNextModal(QObject* context, std::function<void(QWidget*)> check) {
  // A zero-delay timer fires only once an event loop runs, which here is the modal loop the caller
  // starts next. Tying it to context drops the call if context is gone.
  QTimer::singleShot(0, context, [check] {
    QWidget* box = QApplication::activeModalWidget();
    // With no modal box up, check never runs; the caller's own flag then stays false and fails the
    // test.
    if (!box) return;
    check(box);
    // The fallback close is deferred one more round, so check's own key presses finish first.
    if (box->isVisible()) QTimer::singleShot(0, box, [box] { box->close(); });
  });
}

// An object whose every event fails, as a handler without its guard would.
class FailingObject : public QObject {
 public:
  // Throws on every event it receives, so sendEvent exercises the application's own guard.
  bool event(QEvent*) override { throw krel::EWriteError(); }
};

}  // namespace

class PresentationTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before all functions; both boxes take their caption from this title.
  void initTestCase() { krel::ui::SetApplicationTitle(QStringLiteral("Krel")); }

  // The application carries the program's icon, so every window it opens
  // shows it without setting its own: both boxes and the file dialogs.
  void everyWindowShowsTheProgramIcon() {
    const QImage icon = krel::ui::ProgramIcon().pixmap(32, 32).toImage();
    QVERIFY(!icon.isNull());
    krel::ui::MessageBoxDialog message(QStringLiteral("Hello"));
    QMessageBox error(QMessageBox::Critical, QStringLiteral("Krel"), QStringLiteral("Oops"));
    QFileDialog dialog;
    // A window handle exists only once a widget is shown, so each is shown before its icon is
    // read.
    for (QWidget* window : std::initializer_list<QWidget*>{&message, &error, &dialog}) {
      window->show();
      QVERIFY(window->windowHandle());
      QCOMPARE(window->windowHandle()->icon().pixmap(32, 32).toImage(), icon);
    }
  }

  void messageBoxShowsPlainText() {
    // The CRLF, the & and <b> check that line ends are normalised and markup is shown literally.
    const QString text = QStringLiteral("3 errors found\r\nCheck /tmp/Tom & Jerry/<b>krel_err.txt for details");
    krel::ui::MessageBoxDialog box(text);
    box.show();
    QCOMPARE(box.windowTitle(), QStringLiteral("Krel"));
    QCOMPARE(box.textLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(box.textLabel()->text(),
             QStringLiteral("3 errors found\nCheck /tmp/Tom & Jerry/<b>krel_err.txt for details"));
    QCOMPARE(box.findChildren<QPushButton*>().size(), 1);
    QCOMPARE(box.okButton()->text(), QStringLiteral("OK"));
    QVERIFY(box.okButton()->isDefault());
    // The box has no icon, so no label carries a pixmap.
    for (const QLabel* label : box.findChildren<QLabel*>()) QVERIFY(label->pixmap().isNull());
    QCOMPARE(box.font(), QApplication::font("QMessageBox"));
    // The button is centred below the text, the box on the screen.
    const QRect ok = box.okButton()->geometry();
    // The tolerance of one pixel absorbs rounding when the width is odd.
    QVERIFY(qAbs(ok.center().x() - box.width() / 2) <= 1);
    QVERIFY(ok.top() > box.textLabel()->geometry().bottom());
    // Centred by its outer frame, which is larger than the box here too.
    const QRect screen = box.screen()->availableGeometry();
    const QRect frame = box.frameGeometry();
    QVERIFY(frame.height() > box.height());
    // Centring is within the available geometry, so the screen's own offset is added.
    QCOMPARE(frame.x(), screen.x() + (screen.width() - frame.width()) / 2);
    QCOMPARE(frame.y(), screen.y() + (screen.height() - frame.height()) / 2);
  }

  void messageBoxWidth_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("widerThanHalfScreen");
    QTest::newRow("short") << QStringLiteral("No errors found in a.sub") << false;
    // 400 short words wrap at blanks, so the box stays under half the screen.
    QTest::newRow("many words wrap") << QString("word ").repeated(400) << false;
    // A path with no blanks cannot wrap, so the label, and with it the box, must grow past half
    // the screen.
    QTest::newRow("one long word widens the box")
        << QStringLiteral("Check /") + QString("folder/").repeated(200) + "krel_err.txt" << true;
  }
  void messageBoxWidth() {
    QFETCH(QString, text);
    QFETCH(bool, widerThanHalfScreen);
    krel::ui::MessageBoxDialog box(text);
    box.show();
    QCOMPARE(box.textLabel()->width() > HalfScreenWidth(), widerThanHalfScreen);
    if (widerThanHalfScreen) QVERIFY(box.width() > HalfScreenWidth());
    // Nothing is cut: every character is in the text, and the label shows it whole.
    QCOMPARE(QString(box.textLabel()->text()).remove(QRegularExpression("\\s")),
             QString(text).remove(QRegularExpression("\\s")));
    // The label is shown at its full preferred size, so no line is clipped.
    QCOMPARE(box.textLabel()->size(), box.textLabel()->sizeHint());
  }

  void wrapping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthInChars");
    QTest::addColumn<QString>("wrapped");
    QTest::newRow("fits") << "one two" << 20 << "one two";
    // At 9 characters, "one two" (7) fits but "one two three" (13) does not, so the line breaks at
    // the last blank that fits.
    QTest::newRow("breaks at the last blank") << "one two three" << 9 << "one two\nthree";
    // At 4 characters, "a" fits, and the 15-character path gets its own line rather than being
    // split.
    QTest::newRow("a long word stays whole") << "a /very/long/path b" << 4 << "a\n/very/long/path\nb";
    QTest::newRow("line ends kept") << "ab\ncd" << 20 << "ab\ncd";
  }
  void wrapping() {
    QFETCH(QString, text);
    QFETCH(int, widthInChars);
    QFETCH(QString, wrapped);
    // A fixed-width font makes a width of n 'x' characters equal n characters of any text; the
    // style hint picks another monospace font if this one is absent.
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    fixed.setStyleHint(QFont::Monospace);
    const QFontMetrics metrics(fixed);
    QCOMPARE(krel::ui::WrapAtBlanks(text, metrics, metrics.horizontalAdvance(QString(widthInChars, 'x'))),
             wrapped);
  }

  void tabs() {
    // Tab stops fall every 8 columns and restart after each newline: "a" plus a tab gives 7
    // blanks, and a tab at the start of a line gives 8.
    QCOMPARE(krel::ui::ExpandTabs(QStringLiteral("a\tb\n\tc")), QStringLiteral("a       b\n        c"));
  }

  void messageBoxCloses_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
    QTest::newRow("Esc") << Qt::Key_Escape;
    QTest::newRow("Space on OK") << Qt::Key_Space;
  }
  void messageBoxCloses() {
    QFETCH(Qt::Key, key);
    bool closed_by_key = false;
    OnNextModal(this, [&](QWidget* box) {
      // OK must hold the focus, since Space only presses a focused button.
      QVERIFY(box->focusWidget() == box->findChild<QPushButton*>());
      QTest::keyClick(box->focusWidget(), key);
      // Recorded before OnNextModal's fallback close can run, so only the key itself counts.
      closed_by_key = !box->isVisible();
    });
    // Blocks in the box's modal loop until the box closes.
    krel::ui::RunMessageBox(QStringLiteral("Hello"));
    QVERIFY(closed_by_key);
  }

  void messageBoxClosesByItsCloseButton() {
    bool closed = false;
    // close() returns true only when the box accepted the close.
    OnNextModal(this, [&](QWidget* box) { closed = box->close(); });
    krel::ui::RunMessageBox(QStringLiteral("Hello"));
    QVERIFY(closed);
  }

  // The real error box: caption, stop icon, one OK, modal for the whole
  // application; afterwards the focus is where it was.
  void errorBox() {
    // Focus is placed on the second of two buttons, so its return after the box closes proves the
    // focus was restored, not just reset.
    QWidget window;
    auto* first = new QPushButton(QStringLiteral("first"), &window);
    auto* second = new QPushButton(QStringLiteral("second"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    second->setFocus();

    QString seen_text;
    OnNextModal(this, [&](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      QVERIFY(box);
      seen_text = box->text();
      QCOMPARE(box->windowTitle(), QStringLiteral("Krel"));
      QCOMPARE(box->icon(), QMessageBox::Critical);
      QCOMPARE(box->buttons().size(), 1);
      QCOMPARE(box->standardButton(box->buttons().constFirst()), QMessageBox::Ok);
      QCOMPARE(box->windowModality(), Qt::ApplicationModal);
      QCOMPARE(box->textFormat(), Qt::PlainText);
      QTest::keyClick(box, Qt::Key_Return);
    });
    // The text is passed without a full stop; the box adds one and keeps & literally.
    krel::ui::ShowErrorBox("Cannot create file /tmp/a&b/new.sub");
    QCOMPARE(seen_text, QStringLiteral("Cannot create file /tmp/a&b/new.sub."));
    // Reactivation happens asynchronously after the box closes, so the check polls.
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QCOMPARE(QApplication::focusWidget(), second);
  }

  // What reaches the error box: the text with the full stop rule applied.
  void failures_data() {
    // kind chooses which failure the handler throws in failures().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("I/O failure") << 0 << "File not found.";
    // The path's UTF-8 bytes must come out as the single character shown, not as two.
    QTest::newRow("create failure, path with a byte above 0x7F") << 1 << "Cannot create file /d/é.";
    QTest::newRow("write failure") << 2 << "Stream write error.";
    // Text that already ends in a full stop gets no second one.
    QTest::newRow("a text ending in '.'") << 3 << "Done.";
    // Text ending in ')' is left as it is, with no full stop added.
    QTest::newRow("a text ending in ')'") << 4 << "Lost (twice)";
    // Something thrown that is not an exception class still gives a fixed text.
    QTest::newRow("something that is no exception class") << 5 << "Unknown failure.";
  }
  void failures() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    krel::test::RecordingPresenter presenter;
    // Guarded runs the handler, catches what it throws, and passes the text to the presenter built
    // above.
    krel::ui::Guarded([kind] {
      switch (kind) {
        case 0: throw krel::EInOutError(2);
        case 1: throw krel::EFCreateError("/d/\xc3\xa9");
        case 2: throw krel::EWriteError();
        case 3: throw std::runtime_error("Done.");
        case 4: throw std::runtime_error("Lost (twice)");
        default: throw 42;
      }
    });
    QCOMPARE(presenter.errors, QList<QString>{shown});
    // A failure yields only the error: no message and no beep.
    QCOMPARE(presenter.messages.size() + presenter.beeps, 0);
  }

  void guardedHandlerReleasesTheMouse() {
    krel::test::RecordingPresenter presenter;
    QWidget window;
    window.show();
    // The window holds the mouse grab when the failure is thrown, and Guarded must release it.
    window.grabMouse();
    krel::ui::Guarded([] { throw krel::EWriteError(); });
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    QCOMPARE(presenter.errors.size(), 1);
  }

  // The last resort: a failure that gets past every handler reaches the
  // error box through the application, and the program goes on.
  void applicationCatchesWhatHandlersLetThrough() {
    krel::test::RecordingPresenter presenter;
    FailingObject failing;
    QEvent event(QEvent::User);
    // The application's guard reports the failure and makes sendEvent return false instead of
    // letting the exception escape.
    QCOMPARE(QCoreApplication::sendEvent(&failing, &event), false);
    QCOMPARE(presenter.errors, QList<QString>{QStringLiteral("Stream write error.")});
  }

  void outcomes() {
    krel::test::RecordingPresenter presenter;
    // A refusal is only a beep, with no box.
    krel::ui::PresentOutcome(krel::Outcome::Refused(krel::Refusal::ZeroOffset));
    QCOMPARE(presenter.beeps, 1);
    QVERIFY(presenter.messages.isEmpty());
    krel::ui::PresentOutcome(krel::Outcome::Message("a.sub generated"));
    QCOMPARE(presenter.messages, QList<QString>{QStringLiteral("a.sub generated")});
    // The message adds no second beep.
    QCOMPARE(presenter.beeps, 1);
  }

  void displayCheck_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("available");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
    // An empty DISPLAY counts the same as an unset one.
    QTest::newRow("empty DISPLAY") << QByteArray() << QByteArray("") << QByteArray() << false;
    QTest::newRow("X11 display") << QByteArray() << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("Wayland display") << QByteArray() << QByteArray() << QByteArray("wayland-0") << true;
    // The offscreen platform needs no display variable at all.
    QTest::newRow("offscreen platform") << QByteArray("offscreen") << QByteArray() << QByteArray() << true;
    // Naming xcb explicitly still needs DISPLAY.
    QTest::newRow("xcb without a display") << QByteArray("xcb") << QByteArray() << QByteArray() << false;
    QTest::newRow("xcb with a display") << QByteArray("xcb") << QByteArray(":1") << QByteArray() << true;
  }
  void displayCheck() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, available);
    const QByteArray saved_platform = qgetenv("QT_QPA_PLATFORM");
    const auto set = [](const char* name, const QByteArray& value) {
      // Null unsets the variable; any other value, even an empty one, is set.
      if (value.isNull()) qunsetenv(name); else qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platform);
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", wayland);
    const bool result = krel::ui::DisplayAvailable();
    // The environment is put back before comparing, so a failed row cannot leak its variables into
    // later rows.
    qputenv("QT_QPA_PLATFORM", saved_platform);
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QCOMPARE(result, available);
  }
};

int main(int argc, char** argv) {
  // A hand-written main, so that the application is krel::ui::Application, whose last-resort guard
  // applicationCatchesWhatHandlersLetThrough depends on.
  krel::ui::Application application(argc, argv);
  PresentationTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "presentation_test.moc"
