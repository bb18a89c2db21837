// The main window's keyboard: Enter, Esc and the accelerators, by the
// window's own rules rather than Qt's dialog defaults.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class QAbstractButton;
class QKeyEvent;
class QPushButton;
class QWidget;

namespace krel::ui {

// Enter presses the focused button, or the default button when the focus
// is elsewhere, and that button shows the default frame; Esc presses the
// cancel button wherever the focus is; Alt+letter runs the letter's action,
// and so does the bare letter while a button has the focus. Whatever is
// pressed this way is pressed at once and leaves the focus where it is.
//
// Qt gives default buttons only to dialogs, and its mnemonics focus the
// button and click it 100 ms later; so the keys are taken before Qt's
// shortcuts see them.
class WindowKeyboard : public QObject {
 public:
  WindowKeyboard(QWidget* window, QPushButton* default_button, QPushButton* cancel_button);

  void AddAccelerator(QChar letter, QAbstractButton* button);
  void AddAccelerator(QChar letter, std::function<void()> action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> ActionFor(const QKeyEvent& key) const;
  void ShowDefaultFrame(QWidget* focus);

  QWidget* window_;
  QPointer<QPushButton> default_button_;
  QPointer<QPushButton> cancel_button_;
  std::map<QChar, std::function<void()>> accelerators_;
};

}  // namespace krel::ui
