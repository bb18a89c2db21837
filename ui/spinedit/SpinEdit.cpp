// TSpinEdit: a numeric field that holds any text, with two arrow buttons.
#include "SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyle>

#include <cstdint>
#include <optional>
#include <utility>

#include "SpinButton.h"
#include "SpinNumber.h"

namespace krel {
namespace {

constexpr int kButtonWidth = 15;

// A key that would insert its text: QLineEdit inserts nothing for Ctrl and
// Ctrl+Shift combinations (the clipboard keys among them) and for control
// characters (Backspace, Delete, Esc), so those are left to it unfiltered.
bool InsertsText(const QKeyEvent& event) {
  if (event.text().isEmpty()) return false;
  Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::ControlModifier ||
      modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
    return false;
  return event.text().front().category() != QChar::Other_Control;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QLineEdit(QStringLiteral("0"), parent),
      beep_([] { QApplication::beep(); }),
      up_(new TSpinButton(TSpinButton::Arrow::Up, this)),
      down_(new TSpinButton(TSpinButton::Arrow::Down, this)) {
  up_->setObjectName(QStringLiteral("btnUp"));
  down_->setObjectName(QStringLiteral("btnDown"));
  // A press on an arrow enters the field as a click does, selecting nothing.
  for (TSpinButton* button : {up_, down_}) {
    connect(button, &TSpinButton::Pressed, this, [this] {
      if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    });
  }
  connect(up_, &TSpinButton::Stepped, this, &TSpinEdit::StepUp);
  connect(down_, &TSpinButton::Stepped, this, &TSpinEdit::StepDown);
  setTextMargins(0, 0, kButtonWidth, 0);
  PlaceButtons();
}

void TSpinEdit::SetMinValue(int min) noexcept {
  min_ = min;
  if (max_ < min_) max_ = min_;
}

void TSpinEdit::SetMaxValue(int max) noexcept {
  max_ = max;
  if (min_ > max_) min_ = max_;
}

int TSpinEdit::Value() const noexcept {
  return ReadSpinNumber(text()).value_or(min_);
}

void TSpinEdit::SetValue(int value) {
  setText(QString::number(ClampSpinNumber(value, min_, max_)));
}

void TSpinEdit::StepUp() { StepBy(1); }
void TSpinEdit::StepDown() { StepBy(-1); }

void TSpinEdit::StepBy(int sign) {
  std::int64_t sum = std::int64_t{Value()} + std::int64_t{sign} * increment_;
  setText(QString::number(ClampSpinNumber(sum, min_, max_)));
}

void TSpinEdit::EnterByKeyboard() {
  setFocus(Qt::ShortcutFocusReason);
  selectAll();
}

void TSpinEdit::SetBeep(BeepFunction beep) { beep_ = std::move(beep); }

bool TSpinEdit::IsNumberText(QStringView text) const {
  const QString separator = locale().decimalPoint();
  for (QChar c : text) {
    bool sign = c == u'+' || c == u'-';
    bool digit = c >= u'0' && c <= u'9';
    if (!sign && !digit && !separator.contains(c)) return false;
  }
  return true;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      StepUp();
      event->accept();
      return;
    case Qt::Key_Down:
      StepDown();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter belongs to the window, whose default button it presses.
      event->ignore();
      return;
    default:
      break;
  }
  if (InsertsText(*event) && !IsNumberText(event->text())) {
    if (beep_) beep_();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// Text composed by an input method is typed too, and filtered the same way.
void TSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!IsNumberText(event->commitString())) {
    if (beep_) beep_();
    event->setCommitString(QString());
  }
  QLineEdit::inputMethodEvent(event);
}

void TSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // QLineEdit keeps a partial selection it finds; entering by the keyboard
  // selects everything.
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      selectAll();
      break;
    default:
      break;
  }
}

// A popup, or the activation of a box or dialog, takes the focus only for a
// while: that is not leaving the field.
bool TSpinEdit::LeavesForOwnWindow(const QFocusEvent& event) const {
  if (event.reason() == Qt::PopupFocusReason ||
      event.reason() == Qt::ActiveWindowFocusReason)
    return false;
  // Qt names the new focus widget before it sends the focus-out.
  const QWidget* next = QApplication::focusWidget();
  return next != nullptr && next != this && next->window() == window();
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  if (LeavesForOwnWindow(*event)) {
    std::optional<std::int32_t> number = ReadSpinNumber(text());
    if (number && (*number < min_ || *number > max_)) SetValue(*number);
  }
  QLineEdit::focusOutEvent(event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButtons();
}

// The arrows fill the right end inside the frame, the upper one above.
void TSpinEdit::PlaceButtons() {
  int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
  int height = qMax(0, this->height() - 2 * frame);
  int left = width() - frame - kButtonWidth;
  int upper = height / 2;
  up_->setGeometry(left, frame, kButtonWidth, upper);
  down_->setGeometry(left, frame + upper, kButtonWidth, height - upper);
}

}  // namespace krel
