// What every tool's dialog shares: its fields in a form, the lines it acts
// on, a line that says why the values cannot be applied, and Apply and
// Cancel. The first field has the focus, Enter applies, Esc cancels; a
// refused value keeps the dialog open with the reason.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "krel/frame_rate.h"
#include "krel/selection.h"
#include "krel/timing_steps.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QRadioButton;

namespace krel {
class TimingEdits;
}

namespace krel::timing {

// The selected lines, first to last, as the table's one range.
struct LineRange {
  std::int64_t first = 0, last = 0;
};

// What a tool works on, and how its step is applied.
struct ToolContext {
  const TimingEdits* edits = nullptr;
  std::int64_t lines = 0;
  std::optional<LineRange> selected;
  std::optional<Rate> rate;  // the file's, for times typed into its fields
  // Applies the step under the tool's name with its note; the reason when
  // it is refused, else empty.
  std::function<std::string(TimingStep step, const std::string& note)> apply;
};

class ToolDialog : public QDialog {
 public:
  enum class Scope { All, Selected, FromSelected };

  ToolDialog(QWidget* parent, const QString& title, const QString& object_name, ToolContext context);

  QFormLayout* form() const { return form_; }
  // The choice of lines; from_on offers "from the selected line on". A
  // selection of several lines is taken as meant unless all_first.
  void AddScope(bool from_on, bool all_first = false);
  Scope scope() const;
  // The lines the scope selects.
  Selection ScopeSelection() const;
  // The field that gets the focus when the dialog shows.
  void SetFirstField(QWidget* field) { first_ = field; }
  // Enter in an editable combo box applies too: the box would keep the key
  // for itself.
  void ApplyOnEnter(QComboBox* field);

  QLabel* problemLabel() const { return problem_; }
  QPushButton* applyButton() const { return apply_; }
  const ToolContext& context() const { return context_; }

 protected:
  // Builds the step from the fields and applies it through the context: the
  // reason when it cannot be applied, else empty.
  virtual QString Apply() = 0;
  void showEvent(QShowEvent* event) override;

 private:
  void TryApply();

  ToolContext context_;
  QFormLayout* form_;
  QLabel* problem_;
  QDialogButtonBox* buttons_;
  QPushButton* apply_;
  QRadioButton* all_ = nullptr;
  QRadioButton* selected_ = nullptr;
  QRadioButton* from_on_ = nullptr;
  QWidget* first_ = nullptr;
};

// A core text as the dialogs show it.
QString FromCore(const std::string& text);

// A dialog's field, with the name a test finds it by and the one a screen reader says.
template <class Field>
Field* NamedField(QWidget* parent, const char* name, const QString& accessible) {
  auto* field = new Field(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setAccessibleName(accessible);
  return field;
}

}  // namespace krel::timing
