// Align (Ctrl+L): the reference to align to, a video or a subtitle file
// whose timing is right, chosen here or dropped on the window or this
// dialog, and the options of krel-cli align. The search then runs off the
// interface thread; AlignResultDialog shows what it found.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace krel::timing {

struct AlignChoice {
  QString reference;
  bool rate_changes = true;  // the common ones; else only 1
  bool splits = false;
  bool clamp = false;
  std::int64_t max_offset_ms = 300000;
};

class AlignDialog : public QDialog {
 public:
  // folder: where the reference's file dialog starts.
  AlignDialog(QWidget* parent, const QString& reference, const QString& folder);

  AlignChoice Choice() const;
  QLineEdit* referenceField() const { return reference_; }
  QPushButton* chooseButton() const { return choose_; }
  QCheckBox* splitsBox() const { return splits_; }
  QLabel* problemLabel() const { return problem_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Choose();
  void TryAccept();

  QString folder_;
  QLineEdit* reference_;
  QPushButton* choose_;
  QCheckBox* rates_;
  QCheckBox* splits_;
  QCheckBox* clamp_;
  QSpinBox* max_offset_;
  QLabel* problem_;
};

}  // namespace krel::timing
