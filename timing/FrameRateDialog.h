// Frame Rate (Ctrl+R): the frames converted from one rate to another, as
// krel-cli fps; "header" takes the frame-rate line's rate.
#pragma once

#include "ToolDialog.h"

class QComboBox;

namespace krel::timing {

class FrameRateDialog : public ToolDialog {
 public:
  FrameRateDialog(QWidget* parent, ToolContext context);

  QComboBox* fromField() const { return from_; }
  QComboBox* toField() const { return to_; }

  // What "header" stands for in the From field.
  static constexpr const char* kHeader = "header";

 protected:
  QString Apply() override;

 private:
  QComboBox* from_;
  QComboBox* to_;
};

// The rates offered: those of the films' releases, as krel-cli names them.
QStringList CommonRateNames();

}  // namespace krel::timing
