// The align dialog: the reference and the options.
#include "AlignDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "AlignReference.h"
#include "FailureHandler.h"
#include "FileDialog.h"
#include "Presentation.h"
#include "krel/align.h"
#include "krel/messages.h"

namespace krel::timing {
namespace {

// kLongestMaxOffsetMs is in milliseconds. Integer division floors it to the whole seconds the spin
// box works in.
constexpr int kMaxOffsetSeconds = static_cast<int>(krel::kLongestMaxOffsetMs / 1000);  // as krel-cli align takes it

// Builds "label|patterns" pairs joined by '|'. Without video support the result is "Subtitle
// files|…|All files|*.*". With it, the trailing '|' of the video entry joins it in front of the
// subtitle entry, so that entry comes first.
QString ReferenceFilter() {
  QString filter = QStringLiteral("Subtitle files|*.srt;*.vtt;*.ass;*.ssa;*.sub;*.txt");
  if (ReadsVideo()) filter = QStringLiteral("Videos and subtitle files|*.mkv;*.mp4;*.avi;*.mov;*.webm;*.m4v;*.mpg;*.ts;"
                                            "*.srt;*.vtt;*.ass;*.ssa;*.sub;*.txt|") + filter;
  return filter + QStringLiteral("|All files|*.*");
}

}  // namespace

// Every child widget is created with this as its parent, so the dialog owns and deletes them.
AlignDialog::AlignDialog(QWidget* parent, const QString& reference, const QString& folder)
    : QDialog(parent),
      folder_(folder),
      reference_(new QLineEdit(reference, this)),
      choose_(new QPushButton(QStringLiteral("C&hoose\u2026"), this)),
      rates_(new QCheckBox(QStringLiteral("Try the common &rate changes (25, 24, 23.976, 29.97)"), this)),
      splits_(new QCheckBox(QStringLiteral("S&plits: runs of lines may take offsets of their own"), this)),
      clamp_(new QCheckBox(QStringLiteral("&Clamp frames below 0 instead of refusing"), this)),
      max_offset_(new QSpinBox(this)),
      problem_(new QLabel(this)) {
  setObjectName(QStringLiteral("alignDialog"));
  setWindowTitle(QStringLiteral("Align"));
  setAcceptDrops(true);
  reference_->setObjectName(QStringLiteral("reference"));
  reference_->setAccessibleName(QStringLiteral("Reference file"));
  // Follows ReadsVideo, like ReferenceFilter, so the hint matches the files Choose offers.
  reference_->setPlaceholderText(ReadsVideo() ? QStringLiteral("a video or a subtitle file whose timing is right")
                                              : QStringLiteral("a subtitle file whose timing is right"));
  // About 48 average characters wide in the field's current font.
  reference_->setMinimumWidth(reference_->fontMetrics().averageCharWidth() * 48);
  choose_->setObjectName(QStringLiteral("choose"));
  // Keeps Choose from becoming the default button when it has focus, so Enter stays with Align.
  choose_->setAutoDefault(false);
  rates_->setObjectName(QStringLiteral("rateChanges"));
  rates_->setChecked(true);
  splits_->setObjectName(QStringLiteral("splits"));
  clamp_->setObjectName(QStringLiteral("clamp"));
  max_offset_->setObjectName(QStringLiteral("maxOffset"));
  // The range is 1 to kMaxOffsetSeconds, starting at 300. Choice turns it back into milliseconds,
  // so 300 gives 300000.
  max_offset_->setRange(1, kMaxOffsetSeconds);
  max_offset_->setValue(300);
  max_offset_->setSuffix(QStringLiteral(" s"));
  max_offset_->setAccessibleName(QStringLiteral("Largest offset searched, in seconds"));
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setAccessibleName(QStringLiteral("Problem"));
  problem_->setWordWrap(true);
  // Stays hidden until TryAccept finds no reference.
  problem_->hide();

  auto* reference_row = new QHBoxLayout;
  reference_row->addWidget(reference_, 1);
  reference_row->addWidget(choose_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("R&eference:"), reference_row);
  // The row is a layout, which cannot take focus. Making the label that addRow created a buddy of
  // the line edit lets the &e mnemonic focus the field.
  if (auto* label = qobject_cast<QLabel*>(form->labelForField(reference_row))) label->setBuddy(reference_);
  form->addRow(rates_);
  form->addRow(splits_);
  form->addRow(clamp_);
  form->addRow(QStringLiteral("&Largest offset:"), max_offset_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* align = buttons->button(QDialogButtonBox::Ok);
  align->setText(QStringLiteral("&Align"));
  align->setObjectName(QStringLiteral("apply"));
  align->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);

  // Choose runs inside krel::ui::Guarded rather than being called straight from the signal.
  connect(choose_, &QPushButton::clicked, this, [this] { krel::ui::Guarded([this] { Choose(); }); });
  // Routed through TryAccept instead of accept, so an empty reference keeps the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Trims the reference the same way TryAccept tests it. The offset is widened to int64 before it
// becomes milliseconds.
AlignChoice AlignDialog::Choice() const {
  return {reference_->text().trimmed(), rates_->isChecked(), splits_->isChecked(), clamp_->isChecked(),
          std::int64_t{max_offset_->value()} * 1000};
}

// Runs after the base show. It selects the prefilled reference, so typing replaces it.
void AlignDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  reference_->setFocus(Qt::OtherFocusReason);
  reference_->selectAll();
}

// Accepts a drag only when its first URL is a local file. dropEvent relies on this and reads
// urls().value(0) without checking again.
void AlignDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && event->mimeData()->urls().value(0).isLocalFile()) event->acceptProposedAction();
}

void AlignDialog::dropEvent(QDropEvent* event) {
  reference_->setText(event->mimeData()->urls().value(0).toLocalFile());
  event->acceptProposedAction();
}

// With an empty field the file dialog starts in folder_, given a trailing '/'; otherwise it starts
// at the typed path. The field changes only when Execute returns true.
void AlignDialog::Choose() {
  krel::ui::FileDialog dialog(this, krel::ui::FileDialogKind::Open, QStringLiteral("Reference to align to"),
                              ReferenceFilter(), QString());
  const QString current = reference_->text().trimmed();
  dialog.SetFileName(current.isEmpty() ? folder_ + QLatin1Char('/') : current);
  if (dialog.Execute(this)) reference_->setText(dialog.fileName());
}

// A reference of only spaces counts as empty. The reason is shown under the form with a beep, and
// the dialog stays open.
void AlignDialog::TryAccept() {
  if (!reference_->text().trimmed().isEmpty()) {
    accept();
    return;
  }
  problem_->setText(QString::fromUtf8(kNoReferenceReason));
  problem_->show();
  krel::ui::SoundBeep();
}

}  // namespace krel::timing
