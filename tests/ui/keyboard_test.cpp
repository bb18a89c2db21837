// The main window's keyboard on the offscreen platform: Tab order, the first
// focus, Enter, Esc, the accelerators, the default frame, and which offset
// Generate gets by mouse and by keyboard.
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

#include "Controls.h"
#include "MainU.h"
#include "SpinEdit.h"
#include "window_under_test.h"

// Lets the data tables carry a key and a modifier set as columns, as accelerators_data and
// altAEntersTheOffsetField_data do.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class KeyboardTest : public QObject, protected krel::test::WindowFixture {
  Q_OBJECT

 private slots:
  // The window is raised and awaited as active because QApplication::focusWidget and the key
  // clicks below act on the active window; pressed_ is cleared here since the test object, and so
  // pressed_, lives through every test function.
  void init() {
    ShowWindow();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_));
    pressed_.clear();
    // Each push button reports its object name into pressed_ when clicked, so a test sees which
    // buttons a key or click pressed, and in what order.
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
      connect(button, &QPushButton::clicked, this,
              [this, button] { pressed_ << button->objectName(); });
    }
  }
  void cleanup() {
    CloseWindow();
  }

  void firstFocusIsOpen() {
    QCOMPARE(Focus(), QStringLiteral("btnOpen"));
    QVERIFY(form_->btnOpen->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialogs_->requests.size(), 1);  // the open dialog came up
    QCOMPARE(dialogs_->requests[0].title, QStringLiteral("Original subtitle file"));
  }

  // Starting from btnOpen, the first focus, six Tabs go round the whole ring and back to Open; the
  // two path fields are not in it, and Shift+Tab walks the same ring backwards.
  void tabOrder() {
    const QStringList forward{"btnCheck", "btnSave", "sedtFrames", "btnGenerate", "btnExit",
                              "btnOpen"};
    for (const QString& next : forward) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(Focus(), next);
    }
    const QStringList backward{"btnExit", "btnGenerate", "sedtFrames", "btnSave", "btnCheck",
                               "btnOpen"};
    for (const QString& next : backward) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(Focus(), next);
    }
    // Moving the focus alone must press nothing.
    QVERIFY(pressed_.isEmpty());
  }

  // Enter presses the focused button, otherwise Generate; the default frame
  // is on that button beforehand, and the focus stays where it was.
  void enter_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("on Open") << "btnOpen" << "btnOpen";
    QTest::newRow("on Check") << "btnCheck" << "btnCheck";
    QTest::newRow("on Save") << "btnSave" << "btnSave";
    QTest::newRow("on Generate") << "btnGenerate" << "btnGenerate";
    QTest::newRow("on Exit") << "btnExit" << "btnExit";
    QTest::newRow("in the offset field") << "sedtFrames" << "btnGenerate";
    QTest::newRow("in the original path") << "edtOpen" << "btnGenerate";
    QTest::newRow("in the new path") << "edtSave" << "btnGenerate";
  }
  // Exactly one button may carry the default frame, and it must be the one Enter then presses.
  void enter() {
    QFETCH(QString, focus);
    QFETCH(QString, pressed);
    FocusOn(focus);
    QStringList framed;
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
      if (button->isDefault()) framed << button->objectName();
    }
    QCOMPARE(framed, QStringList{pressed});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(pressed_, QStringList{pressed});
    // Exit closes the window, so the focus is not checked for that row.
    if (pressed != "btnExit") QCOMPARE(Focus(), focus);
    QCOMPARE(presenter_->beeps, pressed == "btnGenerate" || pressed == "btnCheck" ? 1 : 0);
  }

  // In the offset field a plain Enter would press Generate; with Shift, Ctrl or Alt held it
  // presses nothing.
  void enterWithModifiersPressesNothing() {
    FocusOn("sedtFrames");
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, held);
    }
    QCOMPARE(pressed_, QStringList{});
  }

  void escapeExitsFromEverywhere_data() {
    QTest::addColumn<QString>("focus");
    for (const char* name : {"btnOpen", "btnCheck", "btnSave", "sedtFrames", "btnGenerate",
                             "btnExit", "edtOpen", "edtSave"}) {
      QTest::newRow(name) << QString::fromLatin1(name);
    }
  }
  void escapeExitsFromEverywhere() {
    QFETCH(QString, focus);
    FocusOn(focus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Esc goes through the Exit button itself, which is why its name is recorded, and the window
    // is hidden afterwards.
    QCOMPARE(pressed_, QStringList{"btnExit"});
    QVERIFY(!form_->isVisible());
  }

  // Alt+letter from anywhere, the bare letter from a button; both press at
  // once and leave the focus where it was.
  void accelerators_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<QString>("pressed");
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const std::map<Qt::Key, const char*> buttons{{Qt::Key_O, "btnOpen"}, {Qt::Key_C, "btnCheck"},
                                                 {Qt::Key_S, "btnSave"}, {Qt::Key_G, "btnGenerate"},
                                                 {Qt::Key_X, "btnExit"}};
    // Each of the five buttons gives three rows: Alt+letter in the offset field, Alt+letter in a
    // path field, and the bare letter while btnExit has the focus; for Qt::Key_G the letter text
    // is "G".
    for (const auto& [key, button] : buttons) {
      const QString letter = QKeySequence(key).toString();
      QTest::addRow("Alt+%s in the offset field", qPrintable(letter))
          << "sedtFrames" << key << alt << button;
      QTest::addRow("Alt+%s in a path field", qPrintable(letter)) << "edtSave" << key << alt << button;
      QTest::addRow("%s on a button", qPrintable(letter)) << "btnExit" << key << none << button;
    }
    // In these rows nothing should be pressed: a bare G in an editable field is text, Q has no
    // button, and Ctrl is not an accelerator modifier.
    QTest::newRow("G in the offset field is typed")
        << "sedtFrames" << Qt::Key_G << none << "";
    QTest::newRow("G in a path field is typed") << "edtOpen" << Qt::Key_G << none << "";
    QTest::newRow("a letter without a button") << "btnOpen" << Qt::Key_Q << alt << "";
    QTest::newRow("Ctrl+G presses nothing")
        << "btnOpen" << Qt::Key_G << Qt::KeyboardModifiers(Qt::ControlModifier) << "";
  }
  void accelerators() {
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(QString, pressed);
    FocusOn(focus);
    QTest::keyClick(QApplication::focusWidget(), key, held);
    QTest::qWait(150);  // a Qt mnemonic would click only after 100 ms
    QCOMPARE(pressed_, pressed.isEmpty() ? QStringList{} : QStringList{pressed});
    // Exit closes the window, so the focus is only checked for the other buttons.
    if (pressed != "btnExit") QCOMPARE(Focus(), focus);
  }

  void altAEntersTheOffsetField_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::newRow("Alt+A from a button") << "btnGenerate" << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("A on a button") << "btnOpen" << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Alt+A from a path field") << "edtOpen" << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Alt+A in the field itself")
        << "sedtFrames" << Qt::KeyboardModifiers(Qt::AltModifier);
  }
  void altAEntersTheOffsetField() {
    QFETCH(QString, focus);
    QFETCH(Qt::KeyboardModifiers, held);
    // The text is set and then deselected, so a full selection afterwards proves the A key
    // selected it; the unchanged text proves the A was not typed in.
    form_->sedtFrames->setText(QStringLiteral("1234"));
    FocusOn(focus);
    form_->sedtFrames->deselect();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, held);
    QCOMPARE(Focus(), QStringLiteral("sedtFrames"));
    QCOMPARE(form_->sedtFrames->selectedText(), QStringLiteral("1234"));
    QCOMPARE(form_->sedtFrames->text(), QStringLiteral("1234"));
    QVERIFY(pressed_.isEmpty());
  }

  void mouseTakesTheFocus() {
    FocusOn("sedtFrames");
    QTest::mouseClick(form_->btnCheck, Qt::LeftButton);
    QCOMPARE(pressed_, QStringList{"btnCheck"});
    QCOMPARE(Focus(), QStringLiteral("btnCheck"));
    QVERIFY(form_->btnCheck->isDefault());
  }

  // The offset that Generate gets: the mouse leaves the field first, so an
  // out-of-range number is clamped; Enter and Alt+G read it as typed.
  void generateOffset_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("fieldAfter");
    QTest::newRow("mouse clamps above the limit")
        << "20000000" << "mouse" << QByteArray("{10000001}{10000002}x\r\n") << "10000000";
    QTest::newRow("mouse clamps below the limit")
        << "-20000000" << "mouse" << QByteArray("{-9999999}{-9999998}x\r\n") << "-10000000";
    QTest::newRow("Enter reads as typed")
        << "20000000" << "enter" << QByteArray("{20000001}{20000002}x\r\n") << "20000000";
    QTest::newRow("Alt+G reads as typed")
        << "2147483000" << "altg" << QByteArray("{2147483001}{2147483002}x\r\n") << "2147483000";
    QTest::newRow("an emptied field reads as the minimum")
        << "" << "enter" << QByteArray("{-9999999}{-9999998}x\r\n") << "";
    QTest::newRow("a lone sign reads as the minimum, also by mouse")
        << "-" << "mouse" << QByteArray("{-9999999}{-9999998}x\r\n") << "-";
  }
  // The original holds one line at frames 1 and 2, so the written frames are the offset plus one
  // and plus two; for example, 20000000 clamped by the mouse to 10000000 gives
  // {10000001}{10000002}.
  void generateOffset() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QByteArray, written);
    QFETCH(QString, fieldAfter);
    QVERIFY(dir_.isValid());
    QFile original(dir_.path() + "/orig.sub");
    QVERIFY(original.open(QIODevice::WriteOnly));
    original.write("{1}{2}x\r\n");
    original.close();
    form_->edtOpen->setText(original.fileName());
    form_->edtSave->setText(dir_.path() + "/new.sub");

    // Alt+A enters the offset field with its whole text selected, which the Backspace below relies
    // on to clear it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(form_->sedtFrames, Qt::Key_Backspace);  // the whole text was selected
    QTest::keyClicks(form_->sedtFrames, typed);
    QCOMPARE(form_->sedtFrames->text(), typed);
    if (how == "mouse") {
      QTest::mouseClick(form_->btnGenerate, Qt::LeftButton);
    } else if (how == "enter") {
      QTest::keyClick(form_->sedtFrames, Qt::Key_Return);
    } else {
      QTest::keyClick(form_->sedtFrames, Qt::Key_G, Qt::AltModifier);
    }
    QCOMPARE(pressed_, QStringList{"btnGenerate"});
    QCOMPARE(presenter_->messages, QList<QString>{dir_.path() + "/new.sub generated"});
    QFile result(dir_.path() + "/new.sub");
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), written);
    // By mouse the field shows the clamped number; by Enter or Alt+G it keeps the text as typed,
    // even an empty field or a lone "-" that Generate read as -10000000.
    QCOMPARE(form_->sedtFrames->text(), fieldAfter);
    QCOMPARE(presenter_->beeps, 0);
  }

  // The error box takes the focus for a while; that is not leaving the
  // field, so its text is not clamped, and the focus comes back to it.
  void errorBoxIsNotLeavingTheField() {
    // The zero-delay timer is queued before the base ErrorBox call so that it runs inside the
    // box's own modal loop and answers it with Return; when it fires with no message box modal, it
    // does nothing.
    struct RealErrorBox : krel::test::RecordingPresenter {
      void ErrorBox(const QString& text) override {
        errors << text;
        QTimer::singleShot(0, [] {
          if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QTest::keyClick(box, Qt::Key_Return);
          }
        });
        krel::ui::Presenter::ErrorBox(text);
      }
    };
    RealErrorBox presenter;
    form_->edtOpen->setText(dir_.path() + "/gone.sub");
    form_->edtSave->setText(dir_.path() + "/new.sub");
    FocusOn("sedtFrames");
    form_->sedtFrames->setText(QStringLiteral("20000000"));
    // 20000000 is out of range, so a clamp would show in the field text checked at the end.
    QTest::keyClick(form_->sedtFrames, Qt::Key_Return);
    QCOMPARE(presenter.errors, QList<QString>{QStringLiteral("File not found.")});
    // The focus comes back only after the box has closed and events have been processed, hence the
    // retrying comparison.
    QTRY_COMPARE(Focus(), QStringLiteral("sedtFrames"));
    QCOMPARE(form_->sedtFrames->text(), QStringLiteral("20000000"));
  }

 private:
  QString Focus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
  }
  // A failed check here returns only from this helper; the failure is still recorded, but the
  // calling test goes on with whatever has the focus.
  void FocusOn(const QString& name) {
    auto* widget = form_->findChild<QWidget*>(name);
    QVERIFY(widget);
    widget->setFocus(Qt::OtherFocusReason);
    QCOMPARE(Focus(), name);
  }

  // One directory serves the whole test object, so each data row of generateOffset rewrites the
  // same orig.sub and new.sub.
  QTemporaryDir dir_;
  // Object names of the clicked buttons in click order; init empties it before each test.
  QStringList pressed_;
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
