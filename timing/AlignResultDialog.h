// What Align found, shown before it is applied: the offset (or each run's),
// the rates, the score and the runner-up, as krel-cli align tells them.
// When the best is not clearly ahead, both candidates are shown and the
// choice is "Apply Anyway", with Cancel as the default.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace krel::timing {

class AlignResultDialog : public QDialog {
 public:
  // unclear: why the match is not clear (empty when it is).
  AlignResultDialog(QWidget* parent, const QString& found, const QString& unclear);

  QLabel* foundLabel() const { return found_; }
  QLabel* unclearLabel() const { return unclear_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* found_;
  QLabel* unclear_;
  QPushButton* apply_;
  QPushButton* cancel_;
};

}  // namespace krel::timing
