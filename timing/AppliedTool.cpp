// Undoing and redoing an applied tool on the edits.
#include "AppliedTool.h"

#include "krel/messages.h"
#include "krel/timing_edits.h"

namespace krel::timing {

AppliedTool::AppliedTool(const QString& tool, TimingStep step, TimingEdits& edits,
                         std::function<void(const QString&)> changed)
    : step_(std::move(step)), edits_(edits), changed_(std::move(changed)) {
  setText(tool);
}

void AppliedTool::undo() {
  edits_.Undo();
  applied_ = false;
  changed_(QString::fromUtf8(UndoneMessage(text().toStdString())));
}

void AppliedTool::redo() {
  if (applied_) return;  // QUndoStack::push redoes it at once: it was applied before it came here
  // Applied once already on these same lines, so it cannot be refused now.
  edits_.Apply(step_);
  applied_ = true;
  changed_(QString::fromUtf8(RedoneMessage(text().toStdString())));
}

}  // namespace krel::timing
