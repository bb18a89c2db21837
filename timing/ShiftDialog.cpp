// The shift dialog: the offset, the lines, and whether frames are clamped.
#include "ShiftDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include "FrameEntry.h"
#include "krel/frame_mapping.h"
#include "krel/messages.h"

namespace krel::timing {

ShiftDialog::ShiftDialog(QWidget* parent, ToolContext context)
    : ToolDialog(parent, QStringLiteral("Shift"), QStringLiteral("shiftDialog"), std::move(context)),
      offset_(new QLineEdit(this)),
      clamp_(new QCheckBox(QStringLiteral("&Clamp frames to 0 \u2026 2147483647 instead of refusing"), this)) {
  offset_->setObjectName(QStringLiteral("offset"));
  offset_->setPlaceholderText(QStringLiteral("frames or a time, such as 25, -150 or -2.5s"));
  offset_->setAccessibleName(QStringLiteral("Offset in frames or as a time"));
  clamp_->setObjectName(QStringLiteral("clamp"));
  form()->addRow(QStringLiteral("&Offset:"), offset_);
  AddScope(true);
  form()->addRow(clamp_);
  SetFirstField(offset_);
}

// Each check returns its message at once: first an offset that does not read, then a zero offset,
// which would change nothing. The message from apply comes back unchanged, so a refusal by the
// edits shows the same way as a problem in the field.
QString ShiftDialog::Apply() {
  const FrameEntry offset = ReadFrameOffset(offset_->text(), context().rate, "The offset");
  if (!offset.frames) return FromCore(offset.problem);
  // A zero given as a time gets a reason built from that time and the rate. A zero typed as frames
  // gets the fixed reason.
  if (*offset.frames == 0)
    return FromCore(offset.time ? ZeroTimeOffsetReason(*offset.time, *context().rate) : kZeroOffsetReason);
  TimingStep step;
  step.selection = ScopeSelection();
  step.clamp = clamp_->isChecked();
  // The frames are added to both ends of each line in scope, so an offset of 25 moves a line at
  // 100–150 to 125–175.
  step.mapping = FrameMapping::Offset(*offset.frames);
  return FromCore(context().apply(std::move(step), offset.note));
}

}  // namespace krel::timing
