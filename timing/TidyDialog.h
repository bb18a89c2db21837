// Tidy: the ends of the lines moved for a gap to the next line, a maximum
// and a minimum duration, and overlaps, as krel-cli tidy moves them.
#pragma once

#include "ToolDialog.h"

class QCheckBox;
class QLineEdit;

namespace krel::timing {

class TidyDialog : public ToolDialog {
 public:
  TidyDialog(QWidget* parent, ToolContext context);

  QLineEdit* gapField() const { return gap_; }
  QLineEdit* minDurationField() const { return min_duration_; }
  QLineEdit* maxDurationField() const { return max_duration_; }
  QCheckBox* keepOverlapsBox() const { return keep_overlaps_; }

 protected:
  QString Apply() override;

 private:
  QLineEdit* gap_;
  QLineEdit* min_duration_;
  QLineEdit* max_duration_;
  QCheckBox* keep_overlaps_;
};

}  // namespace krel::timing
