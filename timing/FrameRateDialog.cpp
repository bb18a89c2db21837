// The frame-rate dialog: from and to, the rate table offered.
#include "FrameRateDialog.h"

#include <QComboBox>
#include <QFormLayout>

#include "krel/frame_mapping.h"
#include "krel/messages.h"
#include "krel/timing_edits.h"

namespace krel::timing {
namespace {

// Editable, so any rate can be typed; NoInsert keeps a typed rate out of the offered list.
QComboBox* RateField(QWidget* parent, const char* name, const QString& accessible) {
  auto* field = NamedField<QComboBox>(parent, name, accessible);
  field->setEditable(true);
  field->setInsertPolicy(QComboBox::NoInsert);
  return field;
}

}  // namespace

// Both fields offer these rates in this order, after "header" in From when the file has a
// frame-rate line.
QStringList CommonRateNames() {
  return {QStringLiteral("23.976"), QStringLiteral("24"), QStringLiteral("25"), QStringLiteral("29.97"),
          QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("59.94"), QStringLiteral("60")};
}

FrameRateDialog::FrameRateDialog(QWidget* parent, ToolContext context)
    : ToolDialog(parent, QStringLiteral("Frame Rate"), QStringLiteral("frameRateDialog"), std::move(context)),
      from_(RateField(this, "from", QStringLiteral("From frame rate"))),
      to_(RateField(this, "to", QStringLiteral("To frame rate"))) {
  // "header" is offered first, and so is selected, only when the edits hold the text of a
  // frame-rate line.
  const std::optional<std::string>& header = this->context().edits->RateText();
  if (header) from_->addItem(QString::fromLatin1(kHeader));
  from_->addItems(CommonRateNames());
  to_->addItems(CommonRateNames());
  // The tooltip shows the rate that "header" stands for, for example "header: the frame-rate
  // line's 25"; without a frame-rate line it is empty.
  from_->setToolTip(header ? QStringLiteral("header: the frame-rate line's %1").arg(QString::fromStdString(*header))
                           : QString());
  // The usual fix: a PAL release's subtitles for a film at 23.976, or the other way.
  to_->setCurrentText(header && *header == "25" ? QStringLiteral("23.976") : QStringLiteral("25"));
  form()->addRow(QStringLiteral("&From:"), from_);
  form()->addRow(QStringLiteral("&To:"), to_);
  AddScope(false);
  SetFirstField(from_);
  ApplyOnEnter(from_);
  ApplyOnEnter(to_);
}

QString FrameRateDialog::Apply() {
  const QString from_text = from_->currentText().trimmed();
  const QString to_text = to_->currentText().trimmed();
  std::optional<Rate> from;
  // The match with "header" is exact after trimming. For "header", from stays empty, so the step
  // gets no frame mapping and only sets the target rate.
  if (from_text != QLatin1String(kHeader)) {
    from = ParseRate(from_text.toStdString());
    // The From problem names both kinds of entry it accepts: a rate, or "header".
    if (!from) return FromCore(FieldProblem("From", std::string(kRateText) + ", or " + kHeader));
  }
  const std::optional<Rate> to = ParseRate(to_text.toStdString());
  if (!to) return FromCore(FieldProblem("To", kRateText));
  TimingStep step;
  if (from) step.mapping = FrameMapping::Rates(*from, *to);
  step.to = to;
  // rate_text keeps the To text exactly as typed after trimming, for example "23.976", not a
  // reformatted rate.
  step.rate_text = to_text.toStdString();
  step.selection = ScopeSelection();
  return FromCore(context().apply(std::move(step), std::string()));
}

}  // namespace krel::timing
