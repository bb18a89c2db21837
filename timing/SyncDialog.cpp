// The two-point sync dialog: the anchors prefilled from the selection's
// first and last lines with the frames they start at now.
#include "SyncDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "FrameEntry.h"
#include "krel/messages.h"
#include "krel/timing_edits.h"

namespace krel::timing {
namespace {

QString StartOf(const TimingEdits& edits, std::int64_t lines, std::int64_t number) {
  if (number < 1 || number > lines) return {};
  const std::optional<std::int32_t> start = edits.Frames(number).start;
  return start ? QString::number(*start) : QString();
}

}  // namespace

SyncDialog::SyncDialog(QWidget* parent, ToolContext context)
    : ToolDialog(parent, QStringLiteral("Two-Point Sync"), QStringLiteral("syncDialog"), std::move(context)),
      first_line_(NamedField<QLineEdit>(this, "firstLine", QStringLiteral("First anchor line"))),
      first_frame_(NamedField<QLineEdit>(this, "firstFrame", QStringLiteral("First anchor's right start frame"))),
      second_line_(NamedField<QLineEdit>(this, "secondLine", QStringLiteral("Second anchor line"))),
      second_frame_(NamedField<QLineEdit>(this, "secondFrame", QStringLiteral("Second anchor's right start frame"))) {
  const ToolContext& c = this->context();
  if (c.selected) {
    first_line_->setText(QString::number(c.selected->first));
    first_frame_->setText(StartOf(*c.edits, c.lines, c.selected->first));
    if (c.selected->last != c.selected->first) {
      second_line_->setText(QString::number(c.selected->last));
      second_frame_->setText(StartOf(*c.edits, c.lines, c.selected->last));
    }
  }
  const auto row = [this](const QString& caption, QLineEdit* line, const QString& at, QLineEdit* frame) {
    auto* fields = new QHBoxLayout;
    fields->addWidget(line);
    auto* at_label = new QLabel(at, this);
    at_label->setBuddy(frame);
    fields->addWidget(at_label);
    fields->addWidget(frame);
    form()->addRow(caption, fields);
    if (auto* label = qobject_cast<QLabel*>(form()->labelForField(fields))) label->setBuddy(line);
  };
  row(QStringLiteral("First &line:"), first_line_, QStringLiteral("starts at &frame"), first_frame_);
  row(QStringLiteral("Second l&ine:"), second_line_, QStringLiteral("starts at fra&me"), second_frame_);
  // The selection names the anchors; what follows them is usually the whole file.
  AddScope(false, true);
  SetFirstField(first_line_);
}

QString SyncDialog::Apply() {
  const ToolContext& c = context();
  const std::optional<std::int64_t> first_line = ReadLineNumber(first_line_->text());
  const std::optional<std::int64_t> second_line = ReadLineNumber(second_line_->text());
  if (!first_line || !second_line) return FromCore(FieldProblem("An anchor's line", kLineNumberText));
  const std::optional<std::int32_t> first_frame = ReadFrameNumber(first_frame_->text(), c.rate);
  const std::optional<std::int32_t> second_frame = ReadFrameNumber(second_frame_->text(), c.rate);
  if (!first_frame || !second_frame) return FromCore(FieldProblem("An anchor's frame", kNonNegativeFramesText));
  SyncPlan plan = c.edits->PlanSync({*first_line, *first_frame}, {*second_line, *second_frame}, ScopeSelection());
  if (!plan.step) return FromCore(plan.refusal);
  return FromCore(c.apply(std::move(*plan.step), plan.note));
}

}  // namespace krel::timing
