// The main window's keyboard rules.
#include "Keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace krel::ui {
namespace {

// The modifiers that count: the keypad flag only says where Enter sits.
Qt::KeyboardModifiers Held(const QKeyEvent& key) {
  // Without this mask, Enter on the keypad would carry a modifier and fail the NoModifier checks
  // below.
  return key.modifiers() & ~Qt::KeypadModifier;
}

}  // namespace

WindowKeyboard::WindowKeyboard(QWidget* window, QPushButton* default_button,
                               QPushButton* cancel_button)
    : QObject(window),
      window_(window),
      default_button_(default_button),
      cancel_button_(cancel_button) {
  // Installed on the application, so it sees key events for every widget; eventFilter then keeps
  // only those for widgets inside window_.
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { ShowDefaultFrame(now); });
}

void WindowKeyboard::AddAccelerator(QChar letter, QAbstractButton* button) {
  AddAccelerator(letter, [button] { button->click(); });
}

void WindowKeyboard::AddAccelerator(QChar letter, std::function<void()> action) {
  accelerators_[letter.toUpper()] = std::move(action);
}

// Only decides the action and does not run it, so the shortcut override and the key press that
// follows find the same one.
std::function<void()> WindowKeyboard::ActionFor(const QKeyEvent& key) const {
  QWidget* focus = QApplication::focusWidget();
  auto* focused_button = qobject_cast<QAbstractButton*>(focus);
  // A button that has the focus in another window does not count.
  if (focused_button && focused_button->window() != window_) focused_button = nullptr;

  const Qt::KeyboardModifiers held = Held(key);
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (held != Qt::NoModifier) return {};
      // When no button has the focus and the default button is gone (its QPointer is null), Enter
      // is left to Qt.
      QAbstractButton* target = focused_button ? focused_button : default_button_.data();
      if (!target) return {};
      return [target] { target->click(); };
    }
    case Qt::Key_Escape: {
      if (held != Qt::NoModifier || !cancel_button_) return {};
      QPushButton* target = cancel_button_;
      return [target] { target->click(); };
    }
    default:
      break;
  }
  // Letters only. Qt's key codes for A to Z are contiguous and match the upper-case letters, which
  // is how the map's upper-case keys are found.
  if (key.key() < Qt::Key_A || key.key() > Qt::Key_Z) return {};
  const bool by_alt = held == Qt::AltModifier;
  const bool bare_on_button =
      focused_button && (held == Qt::NoModifier || held == Qt::ShiftModifier);
  // Alt held together with Shift or Ctrl matches neither case, so the key goes on to Qt.
  if (!by_alt && !bare_on_button) return {};
  const auto found = accelerators_.find(QChar(u'A' + (key.key() - Qt::Key_A)));
  return found == accelerators_.end() ? std::function<void()>{} : found->second;
}

bool WindowKeyboard::eventFilter(QObject* watched, QEvent* event) {
  // ShortcutOverride arrives before Qt matches its shortcuts, and KeyPress after. Both are claimed
  // so that Qt never acts on the key, but the action runs only on the key press.
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != window_) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  std::function<void()> action = ActionFor(key);
  if (!action) return false;
  // Accepting the override keeps the key from Qt's shortcuts (the
  // buttons' and the label's mnemonics); the key press then comes here.
  event->accept();
  if (event->type() == QEvent::KeyPress) action();
  return true;
}

void WindowKeyboard::ShowDefaultFrame(QWidget* focus) {
  if (!focus || focus->window() != window_) return;  // a box or dialog of the program
  auto* focused_button = qobject_cast<QPushButton*>(focus);
  // Exactly one push button of the window shows the default frame: the focused one, or else the
  // default button. With neither, every frame is cleared.
  QPushButton* framed = focused_button ? focused_button : default_button_.data();
  for (QPushButton* button : window_->findChildren<QPushButton*>()) {
    button->setDefault(button == framed);
  }
}

}  // namespace krel::ui
