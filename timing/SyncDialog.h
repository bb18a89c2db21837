// Two-Point Sync (Ctrl+Y): two lines, each given the frame it is to start
// at; the others follow in proportion, as krel-cli sync.
#pragma once

#include "ToolDialog.h"

class QLineEdit;

namespace krel::timing {

class SyncDialog : public ToolDialog {
 public:
  SyncDialog(QWidget* parent, ToolContext context);

  QLineEdit* firstLineField() const { return first_line_; }
  QLineEdit* firstFrameField() const { return first_frame_; }
  QLineEdit* secondLineField() const { return second_line_; }
  QLineEdit* secondFrameField() const { return second_frame_; }

 protected:
  QString Apply() override;

 private:
  QLineEdit* first_line_;
  QLineEdit* first_frame_;
  QLineEdit* second_line_;
  QLineEdit* second_frame_;
};

}  // namespace krel::timing
