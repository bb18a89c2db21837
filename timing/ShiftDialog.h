// Shift (Ctrl+T): a number of frames added to the lines, as krel-cli shift.
#pragma once

#include "ToolDialog.h"

class QCheckBox;
class QLineEdit;

namespace krel::timing {

class ShiftDialog : public ToolDialog {
 public:
  ShiftDialog(QWidget* parent, ToolContext context);

  QLineEdit* offsetField() const { return offset_; }
  QCheckBox* clampBox() const { return clamp_; }

 protected:
  QString Apply() override;

 private:
  QLineEdit* offset_;
  QCheckBox* clamp_;
};

}  // namespace krel::timing
