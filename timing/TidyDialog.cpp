// The tidy dialog: the rules, each a number of frames or a time, a blank
// duration being no rule; the lines whose ends may move.
#include "TidyDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include "FrameEntry.h"
#include "krel/messages.h"
#include "krel/timing_edits.h"

namespace krel::timing {

TidyDialog::TidyDialog(QWidget* parent, ToolContext context)
    : ToolDialog(parent, QStringLiteral("Tidy"), QStringLiteral("tidyDialog"), std::move(context)),
      gap_(NamedField<QLineEdit>(this, "minGap", QStringLiteral("Least gap before the next line"))),
      min_duration_(NamedField<QLineEdit>(this, "minDuration", QStringLiteral("Least duration"))),
      max_duration_(NamedField<QLineEdit>(this, "maxDuration", QStringLiteral("Greatest duration"))),
      keep_overlaps_(new QCheckBox(QStringLiteral("&Keep overlapping lines as they are"), this)) {
  // The gap always needs a value and starts at 0. Both durations start blank, which means no rule.
  gap_->setText(QStringLiteral("0"));
  gap_->setPlaceholderText(QStringLiteral("frames or a time, such as 2 or 0.08s"));
  min_duration_->setPlaceholderText(QStringLiteral("none, or frames or a time, such as 1s"));
  max_duration_->setPlaceholderText(QStringLiteral("none, or frames or a time, such as 7s"));
  keep_overlaps_->setObjectName(QStringLiteral("keepOverlaps"));
  form()->addRow(QStringLiteral("Least &gap:"), gap_);
  form()->addRow(QStringLiteral("Least &duration:"), min_duration_);
  form()->addRow(QStringLiteral("Greatest d&uration:"), max_duration_);
  form()->addRow(keep_overlaps_);
  AddScope(false);
  SetFirstField(gap_);
}

QString TidyDialog::Apply() {
  const ToolContext& c = context();
  TidyRules rules;
  rules.keep_overlaps = keep_overlaps_->isChecked();
  std::string notes;
  // A length of frames or a time; a blank one is no rule where that is allowed.
  const auto length = [&](QLineEdit* field, const char* name, bool optional,
                          std::optional<std::int64_t>& to) -> std::optional<std::string> {
    // A blank optional field, including one of spaces only, leaves to untouched, so that rule
    // stays unset.
    if (optional && field->text().trimmed().isEmpty()) return std::nullopt;
    // Read as frames or as a time at the context's rate, and a time's conversion note is gathered
    // into notes. The lambda returns the problem text, or nothing when the field is fine.
    const FrameEntry entry = ReadFrameLength(field->text(), c.rate, name);
    if (!entry.frames) return entry.problem;
    to = entry.frames;
    if (!entry.note.empty()) notes += (notes.empty() ? "" : "; ") + entry.note;
    return std::nullopt;
  };
  std::optional<std::int64_t> gap;
  // The gap is not optional, so when no problem comes back, gap holds a value.
  if (std::optional<std::string> problem = length(gap_, "The least gap", false, gap)) return FromCore(*problem);
  rules.min_gap = *gap;
  // Durations are written straight into rules, so a blank one leaves its rule unset.
  if (std::optional<std::string> problem = length(min_duration_, "The least duration", true, rules.min_duration))
    return FromCore(*problem);
  if (std::optional<std::string> problem = length(max_duration_, "The greatest duration", true, rules.max_duration))
    return FromCore(*problem);
  // A refusal from planning becomes the dialog's message, and nothing is applied.
  TimingEdits::TidyPlan plan = c.edits->PlanTidy(rules, ScopeSelection());
  if (!plan.step) return FromCore(plan.refusal);
  // The note's lines, one after another on the status line.
  std::string told = TidyNote(plan.counts, rules);
  // Each CRLF becomes "; ", so "A\r\nB\r\nC" turns into "A; B; C". The search restarts from the
  // beginning each time and ends, because the replacement holds no CRLF.
  for (std::size_t at; (at = told.find("\r\n")) != std::string::npos;) told.replace(at, 2, "; ");
  // The tidy counts come first, then the notes from time conversions.
  if (!told.empty()) notes = notes.empty() ? told : told + "; " + notes;
  return FromCore(c.apply(std::move(*plan.step), notes));
}

}  // namespace krel::timing
