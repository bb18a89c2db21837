// An applied tool on the undo stack: Edit > Undo takes its step back, Redo
// applies it again.
#pragma once

#include <QString>
#include <QUndoCommand>
#include <functional>

#include "krel/timing_steps.h"

namespace krel {
class TimingEdits;
}

namespace krel::timing {

class AppliedTool : public QUndoCommand {
 public:
  // The step is applied already; after each undo and redo, changed is told
  // with what the status line says.
  AppliedTool(const QString& tool, TimingStep step, TimingEdits& edits, std::function<void(const QString&)> changed);

  void undo() override;
  void redo() override;

 private:
  TimingStep step_;
  TimingEdits& edits_;
  std::function<void(const QString&)> changed_;
  bool applied_ = true;
};

}  // namespace krel::timing
