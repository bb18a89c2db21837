// The shared frame of the tools' dialogs.
#include "ToolDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

#include "FailureHandler.h"
#include "Presentation.h"

namespace krel::timing {

// Converts UTF-8 text from the core by its explicit length, so the text need not end in a zero
// byte and any zero bytes inside it are kept.
QString FromCore(const std::string& text) {
  return krel::ui::WithLineBreaks(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Ok is relabelled Apply and routed through TryApply, so the dialog closes only when Apply finds
// no problem; the layout stacks the form, then the hidden problem line, then the buttons.
ToolDialog::ToolDialog(QWidget* parent, const QString& title, const QString& object_name, ToolContext context)
    : QDialog(parent), context_(std::move(context)), form_(new QFormLayout), problem_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setObjectName(object_name);
  setWindowTitle(title);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->setTextFormat(Qt::PlainText);
  problem_->setAccessibleName(QStringLiteral("Problem"));
  // The problem line is drawn in dark red and stays hidden until a refusal is shown.
  QPalette alert = problem_->palette();
  alert.setColor(QPalette::WindowText, QColor(170, 0, 0));
  problem_->setPalette(alert);
  problem_->hide();
  apply_ = buttons_->button(QDialogButtonBox::Ok);
  apply_->setText(QStringLiteral("&Apply"));
  apply_->setObjectName(QStringLiteral("apply"));
  apply_->setDefault(true);
  buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  // Accepted does not call accept itself; TryApply decides, and it runs inside the failure guard.
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] { krel::ui::Guarded([this] { TryApply(); }); });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form_);
  layout->addWidget(problem_);
  layout->addWidget(buttons_);
}

// Builds the Lines group. The options that need a selection are disabled when none exists.
void ToolDialog::AddScope(bool from_on, bool all_first) {
  auto* group = new QGroupBox(QStringLiteral("Lines"), this);
  group->setObjectName(QStringLiteral("scope"));
  auto* column = new QVBoxLayout(group);
  const std::optional<LineRange>& range = context_.selected;
  all_ = new QRadioButton(QStringLiteral("A&ll lines"), group);
  all_->setObjectName(QStringLiteral("allLines"));
  column->addWidget(all_);
  // With no selection the span is empty, so the disabled button reads "Selected lines ()".
  const QString span = range ? QStringLiteral("%1\u2013%2").arg(range->first).arg(range->last) : QString();
  selected_ = new QRadioButton(range && range->first == range->last
                                   ? QStringLiteral("&Selected line (%1)").arg(range->first)
                                   : QStringLiteral("&Selected lines (%1)").arg(span),
                               group);
  selected_->setObjectName(QStringLiteral("selectedLines"));
  selected_->setEnabled(range.has_value());
  column->addWidget(selected_);
  if (from_on) {
    from_on_ = new QRadioButton(
        range ? QStringLiteral("&From line %1 on").arg(range->first) : QStringLiteral("&From the selected line on"),
        group);
    from_on_->setObjectName(QStringLiteral("fromSelectedLine"));
    from_on_->setEnabled(range.has_value());
    column->addWidget(from_on_);
  }
  // A selection of several lines is meant; a single one is where the cursor happens to be.
  (range && range->first != range->last && !all_first ? selected_ : all_)->setChecked(true);
  form_->addRow(group);
}

ToolDialog::Scope ToolDialog::scope() const {
  if (selected_ && selected_->isChecked()) return Scope::Selected;
  if (from_on_ && from_on_->isChecked()) return Scope::FromSelected;
  return Scope::All;
}

// An empty Selection stands for all lines. Without a range the result is empty whatever option is
// checked.
Selection ToolDialog::ScopeSelection() const {
  Selection selection;
  const std::optional<LineRange>& range = context_.selected;
  if (!range) return selection;
  switch (scope()) {
    case Scope::Selected: selection.lines = NumberRange{range->first, range->last}; break;
    case Scope::FromSelected:
      selection.lines = NumberRange{range->first, std::numeric_limits<std::int64_t>::max()};
      break;
    case Scope::All: break;
  }
  return selection;
}

// Needs an editable combo box, since only that has a line edit to connect to.
void ToolDialog::ApplyOnEnter(QComboBox* field) {
  connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    // Skips Return presses that arrive while the dialog is hidden.
    if (isVisible()) krel::ui::Guarded([this] { TryApply(); });
  });
}

void ToolDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!first_) return;
  first_->setFocus(Qt::OtherFocusReason);
  // Selecting the whole text lets the first keystroke replace the old value.
  if (auto* edit = qobject_cast<QLineEdit*>(first_)) edit->selectAll();
}

// An empty problem from Apply means success; otherwise the dialog stays open with the problem
// shown and a beep.
void ToolDialog::TryApply() {
  const QString problem = Apply();
  if (problem.isEmpty()) {
    accept();
    return;
  }
  problem_->setText(problem);
  problem_->show();
  krel::ui::SoundBeep();
}

}  // namespace krel::timing
