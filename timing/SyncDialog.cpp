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

// Empty for a number outside 1 to lines, so with 10 lines both 0 and 11 give empty, as does a line
// with no start frame. The frame given is the one after the edits applied so far, not the one in
// the file.
QString StartOf(const TimingEdits& edits, std::int64_t lines, std::int64_t number) {
  if (number < 1 || number > lines) return {};
  const std::optional<std::int32_t> start = edits.Frames(number).start;
  return start ? QString::number(*start) : QString();
}

}  // namespace

SyncDialog::SyncDialog(QWidget* parent, ToolContext context)
    : ToolDialog(parent, QStringLiteral("Two-Point Sync"), QStringLiteral("syncDialog"), std::move(context)),
      first_line_(NamedField<QLineEdit>(this, "firstLine", QStringLiteral("First anchor line"))),
      first_frame_(NamedField<QLineEdit>(this, "firstFrame", QStringLiteral("First anchor's right start frame or time"))),
      second_line_(NamedField<QLineEdit>(this, "secondLine", QStringLiteral("Second anchor line"))),
      second_frame_(NamedField<QLineEdit>(this, "secondFrame", QStringLiteral("Second anchor's right start frame or time"))) {
  const ToolContext& c = this->context();
  // With nothing selected, all four fields start empty. A single selected line (first equal to
  // last) fills only the first anchor. A range such as 12–340 fills both anchors, 12 and 340, each
  // with its current start frame.
  if (c.selected) {
    first_line_->setText(QString::number(c.selected->first));
    first_frame_->setText(StartOf(*c.edits, c.lines, c.selected->first));
    if (c.selected->last != c.selected->first) {
      second_line_->setText(QString::number(c.selected->last));
      second_frame_->setText(StartOf(*c.edits, c.lines, c.selected->last));
    }
  }
  // Each anchor's row holds the line field, a "starts at" label and the frame field. The form's
  // own caption label is pointed at the line field, so its mnemonic lands there, while the inner
  // label's mnemonic lands on the frame field.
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
  for (QLineEdit* frame : {first_frame_, second_frame_})
    frame->setPlaceholderText(QStringLiteral("frame or time, such as 0:01:02.300"));
  row(QStringLiteral("First &line:"), first_line_, QStringLiteral("starts at &frame"), first_frame_);
  row(QStringLiteral("Second l&ine:"), second_line_, QStringLiteral("starts at fra&me"), second_frame_);
  // The selection names the anchors; what follows them is usually the whole file.
  AddScope(false, true);
  SetFirstField(first_line_);
}

// Line numbers are checked before frames, and a bad entry in either line field gives the same
// problem. Each frame is then read as a number or as a time at the context's rate, and the first
// one that fails is reported. PlanSync decides whether the two anchors make a step, and its
// refusal is shown as it comes.
QString SyncDialog::Apply() {
  const ToolContext& c = context();
  const std::optional<std::int64_t> first_line = ReadLineNumber(first_line_->text());
  const std::optional<std::int64_t> second_line = ReadLineNumber(second_line_->text());
  if (!first_line || !second_line) return FromCore(FieldProblem("An anchor's line", kLineNumberText));
  const FrameEntry first_frame = ReadFrameNumber(first_frame_->text(), c.rate, "An anchor's frame");
  const FrameEntry second_frame = ReadFrameNumber(second_frame_->text(), c.rate, "An anchor's frame");
  for (const FrameEntry* frame : {&first_frame, &second_frame})
    if (!frame->frames) return FromCore(frame->problem);
  SyncPlan plan = c.edits->PlanSync({*first_line, static_cast<std::int32_t>(*first_frame.frames)},
                                    {*second_line, static_cast<std::int32_t>(*second_frame.frames)}, ScopeSelection());
  if (!plan.step) return FromCore(plan.refusal);
  // The times as frames come first, as krel-cli sync tells them.
  std::string note;
  // Notes are joined with "; " and empty ones are skipped, so "a", "" and "b" give "a; b".
  for (const std::string* part : std::initializer_list<const std::string*>{&first_frame.note, &second_frame.note, &plan.note})
    if (!part->empty()) note += (note.empty() ? "" : "; ") + *part;
  return FromCore(c.apply(std::move(*plan.step), note));
}

}  // namespace krel::timing
