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
  offset_->setPlaceholderText(QStringLiteral("frames, such as 25 or -150"));
  offset_->setAccessibleName(QStringLiteral("Offset in frames"));
  clamp_->setObjectName(QStringLiteral("clamp"));
  form()->addRow(QStringLiteral("&Offset:"), offset_);
  AddScope(true);
  form()->addRow(clamp_);
  SetFirstField(offset_);
}

QString ShiftDialog::Apply() {
  const std::optional<std::int64_t> offset = ReadFrameOffset(offset_->text(), context().rate);
  if (!offset) return FromCore(FieldProblem("The offset", kWholeFramesText));
  if (*offset == 0) return QString::fromUtf8(kZeroOffsetReason);
  TimingStep step;
  step.selection = ScopeSelection();
  step.clamp = clamp_->isChecked();
  step.mapping = FrameMapping::Offset(*offset);
  return FromCore(context().apply(std::move(step), std::string()));
}

}  // namespace krel::timing
