// The spin field in a window: reading, leaving, typing, stepping, arrows, entering.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTestEventList>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "SpinButton.h"
#include "SpinEdit.h"

namespace krel {
namespace {

// The full int range, used in Steps rows as the field's own limits, so a step from a 32-bit edge
// has nowhere to go but the limit itself.
constexpr int kInt32Min = std::numeric_limits<int>::min();
constexpr int kInt32Max = std::numeric_limits<int>::max();

// A window laid out like the field's own: its label with the accelerator, a
// control before it and one after it in the tab order.
struct Window {
  // Owns the other controls as its children. Qt's default tab chain follows creation order, and
  // the members below are created in declaration order, so the field falls between Before and
  // After for Tab and Shift+Tab.
  QWidget window;
  QPushButton* before = new QPushButton(QStringLiteral("Before"), &window);
  // The '&' makes Alt+A this label's accelerator, and the buddy set below sends focus to the
  // field; the "alt+a" row of Entering relies on it.
  QLabel* label = new QLabel(QStringLiteral("&Add (Cut)"), &window);
  TSpinEdit* field = new TSpinEdit(&window);
  QPushButton* after = new QPushButton(QStringLiteral("After"), &window);
  // Counts calls to the beep callback installed in the constructor; tests compare it with the
  // number of rejected inputs they expect.
  int beeps = 0;

  Window() {
    window.resize(300, 200);
    before->setGeometry(16, 16, 75, 25);
    label->setGeometry(16, 69, 50, 13);
    label->setBuddy(field);
    field->setGeometry(72, 66, 89, 22);
    after->setGeometry(16, 120, 75, 25);
    // Replaces the field's beep with a counter, so every rejected key can be counted without a
    // sound.
    field->SetBeep([this] { ++beeps; });
  }

  // Keyboard tests need the window active for focus and key delivery to work, so callers wrap this
  // in QVERIFY.
  bool Show() {
    window.show();
    return QTest::qWaitForWindowActive(&window);
  }

  // Looks up a spin button inside the field by object name, "btnUp" or "btnDown"; it gives null if
  // no child has that name.
  TSpinButton* Arrow(const QString& name) const {
    return field->findChild<TSpinButton*>(name);
  }
};

// Builds the keys of a table row.
struct Keys {
  // Events accumulate in the order the calls are chained, and a Typing row later replays them on
  // the field with simulate.
  QTestEventList list;
  // Each character becomes its own key click, so the field filters them one at a time.
  Keys& Type(const QString& text) {
    list.addKeyClicks(text);
    return *this;
  }
  // The modifiers let a row send keypad digits, Alt letters, and Ctrl or Shift editing keys.
  Keys& Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    list.addKeyClick(key, modifiers);
    return *this;
  }
};

// Counts the events of one type that reach an object, and lets them pass.
class EventCounter : public QObject {
 public:
  // The counter installs itself as an event filter on the target at construction. A match
  // function, when given, narrows the count further, for example to a single key.
  EventCounter(QObject* target, QEvent::Type type, std::function<bool(QEvent*)> match = {})
      : type_(type), match_(std::move(match)) {
    target->installEventFilter(this);
  }
  int Count() const noexcept { return count_; }

 protected:
  // Returning false lets every event go on to its target, so counting never changes the behaviour
  // under test.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_ && (!match_ || match_(event))) ++count_;
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<bool(QEvent*)> match_;
  int count_ = 0;
};

// A point 20 pixels past the widget's right edge, at half its height, in the widget's own
// coordinates. Tests use it to move or release the mouse off an arrow button.
QPoint Outside(const QWidget& widget) { return {widget.width() + 20, widget.height() / 2}; }

}  // namespace

class SpinEditTest : public QObject {
  Q_OBJECT

 private slots:
  void StartsAtZero();
  void Reads_data();
  void Reads();
  void Leaving_data();
  void Leaving();
  void Typing_data();
  void Typing();
  void ContextMenu_data();
  void ContextMenu();
  void InputMethod_data();
  void InputMethod();
  void WindowKeysPassThrough_data();
  void WindowKeysPassThrough();
  void Steps_data();
  void Steps();
  void ArrowsSitInTheRightEnd();
  void ArrowClick_data();
  void ArrowClick();
  void ArrowRepeats_data();
  void ArrowRepeats();
  void ArrowRepeatsOnlyOverTheButton();
  void Entering_data();
  void Entering();
};

// The defaults are read through Qt properties named "Value", "Increment", "MinValue" and
// "MaxValue", so those names must stay registered on the field.
void SpinEditTest::StartsAtZero() {
  TSpinEdit field;
  QCOMPARE(field.text(), QStringLiteral("0"));
  QCOMPARE(field.property("Value").toInt(), 0);
  QCOMPARE(field.property("Increment").toInt(), 10);
  QCOMPARE(field.property("MinValue").toInt(), -10000000);
  QCOMPARE(field.property("MaxValue").toInt(), 10000000);
}

void SpinEditTest::Reads_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("value");

  // Value reads the text without clamping it. Text it cannot read gives MinValue. Hex is taken as
  // a 32-bit pattern, so "  $FFFFFFFF" reads as -1.
  QTest::newRow("number") << "-42" << -10000000 << -42;
  QTest::newRow("above the maximum, unclamped") << "12345678" << -10000000 << 12345678;
  QTest::newRow("32-bit maximum, unclamped") << "2147483647" << -10000000 << kInt32Max;
  QTest::newRow("pasted hex") << "  $FFFFFFFF" << -10000000 << -1;
  QTest::newRow("empty") << "" << -10000000 << -10000000;
  QTest::newRow("lone minus") << "-" << -10000000 << -10000000;
  QTest::newRow("decimal point") << "1.5" << -10000000 << -10000000;
  QTest::newRow("beyond 32 bits") << "2147483648" << -10000000 << -10000000;
  // Here MinValue is -5, which shows that the fallback for unreadable text follows MinValue rather
  // than a fixed number.
  QTest::newRow("unreadable follows MinValue") << "abc" << -5 << -5;
}

void SpinEditTest::Reads() {
  QFETCH(QString, text);
  QFETCH(int, min);
  QFETCH(int, value);
  TSpinEdit field;
  // MinValue is set before the text, so the fallback for an unreadable row already uses it.
  field.SetMinValue(min);
  field.setText(text);
  QCOMPARE(field.Value(), value);
  // Reading must never rewrite the text, not even for unreadable or out-of-range rows.
  QCOMPARE(field.text(), text);
}

void SpinEditTest::Leaving_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("left");

  // Leaving by Tab, Shift+Tab or a click clamps readable text outside the limits to the nearest
  // limit. Readable text within the limits keeps its typed form, and unreadable text stays as it
  // is.
  QTest::newRow("above the maximum, by Tab") << "12345678" << "tab" << "10000000";
  QTest::newRow("below the minimum, by Shift+Tab") << "-12345678" << "backtab" << "-10000000";
  QTest::newRow("32-bit maximum, by a click") << "2147483647" << "click" << "10000000";
  QTest::newRow("32-bit minimum, by Tab") << "-2147483648" << "tab" << "-10000000";
  // "$FFFFFF" reads as 16777215, which is above 10000000 and so is clamped. "$FFFFFFFF" below
  // reads as -1, which is within the limits, so it keeps its hex form.
  QTest::newRow("hex above the maximum") << "$FFFFFF" << "tab" << "10000000";
  QTest::newRow("hex within keeps its form") << "$FFFFFFFF" << "tab" << "$FFFFFFFF";
  QTest::newRow("within keeps its form") << " +0012" << "tab" << " +0012";
  QTest::newRow("at the maximum") << "10000000" << "click" << "10000000";
  QTest::newRow("at the minimum") << "-10000000" << "tab" << "-10000000";
  QTest::newRow("empty stays empty") << "" << "click" << "";
  QTest::newRow("lone minus stays") << "-" << "tab" << "-";
  QTest::newRow("decimal stays") << "1.5" << "tab" << "1.5";
  QTest::newRow("beyond 32 bits stays") << "2147483648" << "tab" << "2147483648";
  // The field does lose focus in these two rows, and the counter sees it, yet the text is not
  // clamped. Only the ways of leaving above count as leaving.
  QTest::newRow("a popup menu is not leaving") << "12345678" << "popup" << "12345678";
  QTest::newRow("a modal dialog is not leaving") << "12345678" << "dialog" << "12345678";
}

void SpinEditTest::Leaving() {
  QFETCH(QString, text);
  QFETCH(QString, how);
  QFETCH(QString, left);
  Window w;
  QVERIFY(w.Show());
  w.field->setFocus();
  w.field->setText(text);
  // The counter is installed after focus and text are set, so it counts only the focus-out caused
  // by the leaving step below.
  EventCounter focusOuts(w.field, QEvent::FocusOut);

  if (how == u"tab") {
    QTest::keyClick(w.field, Qt::Key_Tab);
    QVERIFY(w.after->hasFocus());
  } else if (how == u"backtab") {
    QTest::keyClick(w.field, Qt::Key_Backtab);
    QVERIFY(w.before->hasFocus());
  } else if (how == u"click") {
    QTest::mouseClick(w.after, Qt::LeftButton);
    QVERIFY(w.after->hasFocus());
  } else if (how == u"popup") {
    // The menu is checked while it is still open, between losing focus and getting it back after
    // close.
    QMenu menu(&w.window);
    menu.addAction(QStringLiteral("Item"));
    menu.popup(w.field->mapToGlobal(QPoint(0, w.field->height())));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QCOMPARE(focusOuts.Count(), 1);
    QCOMPARE(w.field->text(), left);
    menu.close();
    QTRY_VERIFY(w.field->hasFocus());
  } else if (how == u"dialog") {
    // The dialog gets a button, so it has a child that can take focus away from the field.
    QDialog dialog(&w.window);
    new QPushButton(QStringLiteral("OK"), &dialog);
    dialog.setModal(true);
    dialog.show();
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QCOMPARE(focusOuts.Count(), 1);
    QCOMPARE(w.field->text(), left);
    dialog.close();
    w.window.activateWindow();  // the system's part when a dialog closes
    QTRY_VERIFY(w.field->hasFocus());
  } else {
    QFAIL("no such way of leaving");
  }
  // Every way of leaving is also checked once focus has settled.
  QCOMPARE(w.field->text(), left);
}

void SpinEditTest::Typing_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QTestEventList>("keys");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("beeps");

  const QLocale c(QLocale::C);
  const QLocale german(QLocale::German, QLocale::Germany);
  // Digits, signs and the field locale's decimal separator are taken. Every other character is
  // dropped with one beep each: for example, "1a2B3" leaves "123" and 2 beeps.
  QTest::newRow("digits") << "" << c << "" << Keys().Type("0123456789").list << "0123456789" << 0;
  QTest::newRow("signs") << "" << c << "" << Keys().Type("+-").list << "+-" << 0;
  QTest::newRow("decimal point of the C locale") << "" << c << "" << Keys().Type("1.5").list << "1.5" << 0;
  QTest::newRow("comma in the C locale") << "" << c << "" << Keys().Type("1,5").list << "15" << 1;
  QTest::newRow("decimal comma of German") << "" << german << "" << Keys().Type("1,5").list << "1,5" << 0;
  QTest::newRow("point in German") << "" << german << "" << Keys().Type("1.5").list << "15" << 1;
  QTest::newRow("letter") << "" << c << "" << Keys().Type("a").list << "" << 1;
  QTest::newRow("letters between digits") << "" << c << "" << Keys().Type("1a2B3").list << "123" << 2;
  QTest::newRow("blank") << "7" << c << "" << Keys().Type(" ").list << "7" << 1;
  // All six characters are refused, even the "$" and "x" that reading accepts as hex prefixes.
  QTest::newRow("hex prefixes and symbols") << "" << c << "" << Keys().Type("$x*/=e").list << "" << 6;
  QTest::newRow("keypad digit") << "" << c << "" << Keys().Press(Qt::Key_5, Qt::KeypadModifier).list << "5" << 0;
  // A keypad digit passes, but Alt with a letter beeps. The second case is kept apart from the
  // label's accelerator, which is Alt+A.
  QTest::newRow("Alt and a letter") << "" << c << "" << Keys().Press(Qt::Key_Q, Qt::AltModifier).list << "" << 1;
  QTest::newRow("Backspace") << "123" << c << "" << Keys().Press(Qt::Key_Backspace).list << "12" << 0;
  QTest::newRow("Delete") << "123" << c << "" << Keys().Press(Qt::Key_Home).Press(Qt::Key_Delete).list << "23" << 0;
  QTest::newRow("typing over a selection") << "123" << c << "" << Keys().Press(Qt::Key_A, Qt::ControlModifier).Type("7").list << "7" << 0;
  // Pasting and cutting bypass the key filter and never beep, so any text can reach the field this
  // way.
  QTest::newRow("Ctrl+V pastes anything") << "" << c << "abc 1.5" << Keys().Press(Qt::Key_V, Qt::ControlModifier).list << "abc 1.5" << 0;
  QTest::newRow("Shift+Insert pastes anything") << "1" << c << " $FF" << Keys().Press(Qt::Key_Insert, Qt::ShiftModifier).list << "1 $FF" << 0;
  QTest::newRow("Ctrl+X cuts") << "12x" << c << "" << Keys().Press(Qt::Key_A, Qt::ControlModifier).Press(Qt::Key_X, Qt::ControlModifier).list << "" << 0;
  QTest::newRow("Shift+Delete cuts") << "12x" << c << "" << Keys().Press(Qt::Key_A, Qt::ControlModifier).Press(Qt::Key_Delete, Qt::ShiftModifier).list << "" << 0;
}

void SpinEditTest::Typing() {
  QFETCH(QString, text);
  QFETCH(QLocale, locale);
  QFETCH(QString, clipboard);
  QFETCH(QTestEventList, keys);
  QFETCH(QString, typed);
  QFETCH(int, beeps);
  Window w;
  QVERIFY(w.Show());
  // The locale is set on the field itself. It decides which decimal separator key is taken: the
  // point in C, the comma in German.
  w.field->setLocale(locale);
  w.field->setFocus();
  w.field->setText(text);
  // The clipboard is set on every row, empty where nothing is pasted, so no earlier row's content
  // can leak in.
  QGuiApplication::clipboard()->setText(clipboard);
  keys.simulate(w.field);
  QCOMPARE(w.field->text(), typed);
  QCOMPARE(w.beeps, beeps);
  // Only the cut rows have text before, empty text after and no beep. For these the clipboard must
  // now hold the removed text.
  if (typed.isEmpty() && !text.isEmpty() && beeps == 0)  // a cut
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void SpinEditTest::ContextMenu_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("result");

  // Pasting from the context menu, like Ctrl+V, takes text the keys would refuse, and it does not
  // beep.
  QTest::newRow("paste") << "&Paste" << "" << "x1.5 y" << "x1.5 y";
  QTest::newRow("cut") << "Cu&t" << "abc" << "" << "";
}

void SpinEditTest::ContextMenu() {
  QFETCH(QString, action);
  QFETCH(QString, text);
  QFETCH(QString, clipboard);
  QFETCH(QString, result);
  Window w;
  QVERIFY(w.Show());
  w.field->setFocus();
  w.field->setText(text);
  w.field->selectAll();
  QGuiApplication::clipboard()->setText(clipboard);
  // createStandardContextMenu hands the menu to its caller, so the unique_ptr deletes it at the
  // end of the test.
  std::unique_ptr<QMenu> menu(w.field->createStandardContextMenu());
  const QList<QAction*> items = menu->actions();
  // Actions are matched by a prefix that includes the '&' mnemonic, so any text after the name
  // does not stop the match.
  auto item = std::find_if(items.begin(), items.end(),
                           [&](QAction* a) { return a->text().startsWith(action); });
  QVERIFY(item != items.end());
  (*item)->trigger();
  QCOMPARE(w.field->text(), result);
  QCOMPARE(w.beeps, 0);
}

void SpinEditTest::InputMethod_data() {
  QTest::addColumn<QString>("commit");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("beeps");

  // A commit string is taken whole or not at all: "1a" leaves nothing and one beep, unlike typed
  // "1a2B3", which keeps its digits.
  QTest::newRow("digit") << "5" << "5" << 0;
  QTest::newRow("composed letter") << QString::fromUtf16(u"\u00E9") << "" << 1;
  QTest::newRow("digit with a letter") << "1a" << "" << 1;
}

void SpinEditTest::InputMethod() {
  QFETCH(QString, commit);
  QFETCH(QString, typed);
  QFETCH(int, beeps);
  Window w;
  QVERIFY(w.Show());
  w.field->setFocus();
  w.field->setText(QString());
  // The event carries only a commit string, like an input method ending a composition.
  QInputMethodEvent event;
  event.setCommitString(commit);
  QApplication::sendEvent(w.field, &event);
  QCOMPARE(w.field->text(), typed);
  QCOMPARE(w.beeps, beeps);
}

// Enter and Esc are the window's: the field must let them through, silently.
void SpinEditTest::WindowKeysPassThrough_data() {
  QTest::addColumn<Qt::Key>("key");
  QTest::newRow("Enter") << Qt::Key_Return;
  QTest::newRow("keypad Enter") << Qt::Key_Enter;
  QTest::newRow("Esc") << Qt::Key_Escape;
}

void SpinEditTest::WindowKeysPassThrough() {
  QFETCH(Qt::Key, key);
  Window w;
  QVERIFY(w.Show());
  // The counter sits on the window, not on the field. A key counted there reached the window,
  // either passed on by the field or delivered through the window's filter.
  EventCounter reached(&w.window, QEvent::KeyPress, [key](QEvent* event) {
    return static_cast<QKeyEvent*>(event)->key() == key;
  });
  w.field->setFocus();
  // The text is above the maximum, so any clamp or edit triggered by the key would show in the
  // final compare.
  w.field->setText(QStringLiteral("12345678"));
  QTest::keyClick(w.field, key);
  QCOMPARE(reached.Count(), 1);
  QCOMPARE(w.beeps, 0);
  QCOMPARE(w.field->text(), QStringLiteral("12345678"));
}

void SpinEditTest::Steps_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("sign");
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("increment");
  QTest::addColumn<QString>("stepped");

  // A step adds sign times Increment and then clamps to the limits. Text the field cannot read
  // starts from MinValue: "" up gives -10000000 + 10 = -9999990.
  const int lo = -10000000, hi = 10000000;
  QTest::newRow("up from 0") << "0" << 1 << lo << hi << 10 << "10";
  QTest::newRow("down from 0") << "0" << -1 << lo << hi << 10 << "-10";
  // " +5" reads as 5, so a step gives 15. The result is written in plain decimal, so a step
  // replaces the text's typed form.
  QTest::newRow("up from a signed text") << " +5" << 1 << lo << hi << 10 << "15";
  // "$FFFFFFFF" reads as -1, so one step up gives 9.
  QTest::newRow("up from hex") << "$FFFFFFFF" << 1 << lo << hi << 10 << "9";
  QTest::newRow("up near the maximum") << "9999995" << 1 << lo << hi << 10 << "10000000";
  QTest::newRow("up at the maximum") << "10000000" << 1 << lo << hi << 10 << "10000000";
  QTest::newRow("down at the minimum") << "-10000000" << -1 << lo << hi << 10 << "-10000000";
  // 12345678 - 10 = 12345668 is still above the maximum, so it clamps to 10000000.
  QTest::newRow("down from above the maximum") << "12345678" << -1 << lo << hi << 10 << "10000000";
  QTest::newRow("up from the 32-bit maximum") << "2147483647" << 1 << lo << hi << 10 << "10000000";
  QTest::newRow("down from the 32-bit minimum") << "-2147483648" << -1 << lo << hi << 10 << "-10000000";
  QTest::newRow("up from empty") << "" << 1 << lo << hi << 10 << "-9999990";
  QTest::newRow("down from empty") << "" << -1 << lo << hi << 10 << "-10000000";
  QTest::newRow("up from a lone minus") << "-" << 1 << lo << hi << 10 << "-9999990";
  // With limits at the full int range, 2147483647 + 10 does not wrap to a negative number but
  // stays at the maximum.
  QTest::newRow("up without 32-bit overflow") << "2147483647" << 1 << kInt32Min << kInt32Max << 10 << "2147483647";
  QTest::newRow("down without 32-bit overflow") << "-2147483648" << -1 << kInt32Min << kInt32Max << 10 << "-2147483648";
  // Shows the step size comes from Increment: 3 + 1000 gives 1003.
  QTest::newRow("another increment") << "3" << 1 << lo << hi << 1000 << "1003";
}

// Every row through both ways of stepping: the arrow keys and the arrow buttons.
void SpinEditTest::Steps() {
  QFETCH(QString, text);
  QFETCH(int, sign);
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, increment);
  QFETCH(QString, stepped);
  Window w;
  QVERIFY(w.Show());
  w.field->SetMinValue(min);
  w.field->SetMaxValue(max);
  w.field->SetIncrement(increment);
  w.field->setFocus();

  // The text is reset before each way of stepping, so the arrow key and the arrow button start
  // from the same value.
  w.field->setText(text);
  QTest::keyClick(w.field, sign > 0 ? Qt::Key_Up : Qt::Key_Down);
  QCOMPARE(w.field->text(), stepped);

  w.field->setText(text);
  QTest::mouseClick(w.Arrow(sign > 0 ? QStringLiteral("btnUp") : QStringLiteral("btnDown")),
                    Qt::LeftButton);
  QCOMPARE(w.field->text(), stepped);
  // Reaching or staying at a limit is silent; no row may beep.
  QCOMPARE(w.beeps, 0);
}

void SpinEditTest::ArrowsSitInTheRightEnd() {
  Window w;
  QVERIFY(w.Show());
  QRect upper = w.Arrow(QStringLiteral("btnUp"))->geometry();
  QRect lower = w.Arrow(QStringLiteral("btnDown"))->geometry();
  QRect field = w.field->rect();
  // Both arrows lie inside the field's rectangle, are not empty, and are stacked with the upper
  // one fully above the lower.
  QVERIFY(field.contains(upper) && field.contains(lower));
  QVERIFY(!upper.isEmpty() && !lower.isEmpty());
  QVERIFY(upper.bottom() < lower.top());
  QCOMPARE(upper.left(), lower.left());
  // The arrows share a left edge in the right half of the field and reach to within 4 pixels of
  // its right edge.
  QVERIFY(upper.left() > field.width() / 2);
  QVERIFY(upper.right() >= field.right() - 4);
}

void SpinEditTest::ArrowClick_data() {
  QTest::addColumn<QString>("arrow");
  QTest::addColumn<bool>("releasedOver");
  QTest::addColumn<QString>("stepped");

  // The step comes only when the mouse is released over the button. Releasing off it cancels the
  // step, so the text stays "0".
  QTest::newRow("upper, released over it") << "btnUp" << true << "10";
  QTest::newRow("lower, released over it") << "btnDown" << true << "-10";
  QTest::newRow("upper, released off it") << "btnUp" << false << "0";
  QTest::newRow("lower, released off it") << "btnDown" << false << "0";
}

// The press moves the focus into the field, selecting nothing; the step
// waits for the release over the button.
void SpinEditTest::ArrowClick() {
  QFETCH(QString, arrow);
  QFETCH(bool, releasedOver);
  QFETCH(QString, stepped);
  Window w;
  QVERIFY(w.Show());
  // Focus starts on Before, so the press must be what moves it into the field.
  w.before->setFocus();
  TSpinButton* button = w.Arrow(arrow);

  QTest::mousePress(button, Qt::LeftButton);
  QVERIFY(w.field->hasFocus());
  QCOMPARE(w.field->selectedText(), QString());
  // The text is unchanged right after the press, so no step happens on the press itself.
  QCOMPARE(w.field->text(), QStringLiteral("0"));
  // The pointer is moved off before the release, and the release happens at the same outside
  // point, so the button sees the pointer leave first.
  if (!releasedOver) QTest::mouseMove(button, Outside(*button));
  QTest::mouseRelease(button, Qt::LeftButton, {}, releasedOver ? QPoint() : Outside(*button));
  QCOMPARE(w.field->text(), stepped);
}

void SpinEditTest::ArrowRepeats_data() {
  QTest::addColumn<QString>("arrow");
  QTest::addColumn<int>("sign");
  QTest::newRow("upper") << "btnUp" << 1;
  QTest::newRow("lower") << "btnDown" << -1;
}

// Timers never fire early, so the lower bounds are safe on a busy machine;
// upper bounds are not checked.
void SpinEditTest::ArrowRepeats() {
  QFETCH(QString, arrow);
  QFETCH(int, sign);
  Window w;
  QVERIFY(w.Show());
  TSpinButton* button = w.Arrow(arrow);
  std::vector<qint64> steps;
  QElapsedTimer clock;
  // Each change of the text records the milliseconds since the clock started, one entry per step.
  connect(w.field, &QLineEdit::textChanged, w.field, [&] { steps.push_back(clock.elapsed()); });

  clock.start();
  QTest::mousePress(button, Qt::LeftButton);
  // Waits up to 5 seconds for at least four steps while the button stays pressed.
  QTRY_VERIFY_WITH_TIMEOUT(steps.size() >= 4, 5000);
  QTest::mouseRelease(button, Qt::LeftButton);
  const std::size_t count = steps.size();

  // The first step comes no sooner than the repeat delay, with a 5 ms margin. This agrees with
  // ArrowClick, where the press alone does not step.
  QVERIFY2(steps.front() >= TSpinButton::kRepeatDelayMs - 5, qPrintable(QString::number(steps.front())));
  for (std::size_t i = 1; i + 1 < count; ++i)  // the last one is the release
    QVERIFY2(steps[i] - steps[i - 1] >= TSpinButton::kRepeatIntervalMs - 5,
             qPrintable(QString::number(steps[i] - steps[i - 1])));
  // Each recorded change is one step of the default Increment, 10. For example, five changes on
  // the upper arrow give "50".
  QCOMPARE(w.field->text(), QString::number(sign * 10 * static_cast<int>(count)));
  // After release and a 250 ms wait, no further step may come, so repeating stops with the
  // release.
  QTest::qWait(250);
  QCOMPARE(steps.size(), count);
}

void SpinEditTest::ArrowRepeatsOnlyOverTheButton() {
  Window w;
  QVERIFY(w.Show());
  TSpinButton* button = w.Arrow(QStringLiteral("btnUp"));
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseMove(button, Outside(*button));
  // With the pointer held off the button, 700 ms pass without a single step.
  QTest::qWait(700);
  QCOMPARE(w.field->text(), QStringLiteral("0"));
  QTest::mouseMove(button, button->rect().center());
  // Moving back over the button while it is still pressed resumes the repeats.
  QTRY_VERIFY(w.field->text() != QStringLiteral("0"));
  QTest::mouseRelease(button, Qt::LeftButton);
}

void SpinEditTest::Entering_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("selectsAll");

  // Each way of entering by keyboard selects all the text, replacing any partial selection. A
  // mouse click selects nothing.
  QTest::newRow("Tab") << "tab" << true;
  QTest::newRow("Tab over an earlier partial selection") << "tab-partial" << true;
  QTest::newRow("Shift+Tab") << "backtab" << true;
  QTest::newRow("the label's accelerator") << "alt+a" << true;
  QTest::newRow("the accelerator, already in the field") << "again" << true;
  QTest::newRow("a mouse click") << "click" << false;
}

void SpinEditTest::Entering() {
  QFETCH(QString, how);
  QFETCH(bool, selectsAll);
  Window w;
  QVERIFY(w.Show());
  w.field->setText(QStringLiteral("12345"));

  if (how == u"tab") {
    w.before->setFocus();
    QTest::keyClick(w.before, Qt::Key_Tab);
  } else if (how == u"tab-partial") {
    w.before->setFocus();
    // A partial selection is made while the field is not focused, to show that Tab replaces it.
    w.field->setSelection(1, 2);
    QTest::keyClick(w.before, Qt::Key_Tab);
  } else if (how == u"backtab") {
    w.after->setFocus();
    QTest::keyClick(w.after, Qt::Key_Backtab);
  } else if (how == u"alt+a") {
    w.before->setFocus();
    QTest::keyClick(w.before, Qt::Key_A, Qt::AltModifier);
  } else if (how == u"again") {
    w.field->setFocus();
    w.field->setSelection(1, 2);
    // Focus is already in the field, so EnterByKeyboard is called directly; it must still select
    // all, replacing the selection of 2 characters.
    w.field->EnterByKeyboard();
  } else if (how == u"click") {
    w.before->setFocus();
    // The click lands 10 pixels from the left, at half height, away from the arrows in the right
    // end.
    QTest::mouseClick(w.field, Qt::LeftButton, {}, QPoint(10, w.field->height() / 2));
  } else {
    QFAIL("no such way of entering");
  }
  QVERIFY(w.field->hasFocus());
  QCOMPARE(w.field->selectedText(), selectsAll ? w.field->text() : QString());
}

}  // namespace krel

// QTEST_MAIN builds a full application object, which the widgets, focus, clipboard and timers here
// need.
QTEST_MAIN(krel::SpinEditTest)
#include "spin_edit_test.moc"
