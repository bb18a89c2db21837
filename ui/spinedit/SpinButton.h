// An arrow button of the spin field: a step on release, repeated while held.
#pragma once

#include <QTimer>
#include <QWidget>

namespace krel {

class TSpinButton final : public QWidget {
  Q_OBJECT

 public:
  enum class Arrow { Up, Down };

  static constexpr int kRepeatDelayMs = 400;
  static constexpr int kRepeatIntervalMs = 100;

  TSpinButton(Arrow arrow, QWidget* parent);

  // Held with the left mouse button while the pointer is over it.
  bool IsDown() const noexcept { return held_ && over_; }

 signals:
  // The left mouse button went down on the button, before any step.
  void Pressed();
  // One step: on release over the button, or a repeat while it is held.
  void Stepped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetOver(bool over);
  void Repeat();
  void Cancel();

  Arrow arrow_;
  QTimer repeat_;
  bool held_ = false;
  bool over_ = false;
};

}  // namespace krel
