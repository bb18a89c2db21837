// TSpinEdit: a numeric field that holds any text, with two arrow buttons.
#pragma once

#include <QLineEdit>

#include <functional>

namespace krel {

class TSpinButton;

// The text is what the field holds; Value is that text read as a number
// (MinValue when it holds none). Typing takes only what a number is made of,
// pasting takes anything, and leaving the field for another control of its
// window brings a number beyond the limits to the nearest limit.
class TSpinEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
  Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(int Value READ Value WRITE SetValue)

 public:
  using BeepFunction = std::function<void()>;

  explicit TSpinEdit(QWidget* parent = nullptr);

  int Increment() const noexcept { return increment_; }
  void SetIncrement(int increment) noexcept { increment_ = increment; }
  int MinValue() const noexcept { return min_; }
  // Raises MaxValue to keep MinValue <= MaxValue.
  void SetMinValue(int min) noexcept;
  int MaxValue() const noexcept { return max_; }
  // Lowers MinValue to keep MinValue <= MaxValue.
  void SetMaxValue(int max) noexcept;

  // The text read as a number; MinValue when it holds none. Never clamped.
  int Value() const noexcept;
  // Writes value, clamped to the limits, as decimal text.
  void SetValue(int value);

  // Adds or subtracts Increment from Value, as the arrows do.
  void StepUp();
  void StepDown();

  // Puts the focus in the field with its whole text selected, also when the
  // focus is there already (where a QLabel buddy selects nothing): the
  // accelerator of the field's label.
  void EnterByKeyboard();

  // What a rejected key sounds; QApplication::beep() unless replaced, and
  // nothing when beep is empty.
  void SetBeep(BeepFunction beep);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void StepBy(int sign);
  bool IsNumberText(QStringView text) const;
  bool LeavesForOwnWindow(const QFocusEvent& event) const;
  void PlaceButtons();

  int increment_ = 10;
  int min_ = -10000000;
  int max_ = 10000000;
  BeepFunction beep_;
  TSpinButton* up_;
  TSpinButton* down_;
};

}  // namespace krel
