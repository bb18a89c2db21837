// Small controls of the main window that Qt has no exact match for.
#pragma once

#include <QLineEdit>
#include <QWidget>

class QLabel;

namespace krel::ui {

// A read-only path field: caret, selection and copy, but no typing,
// pasting, cutting or deleting. Qt hides the caret of a read-only line
// edit, so this one draws it.
class PathEdit : public QLineEdit {
 public:
  explicit PathEdit(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A lowered line along one edge, the separator above and below the body.
class Bevel : public QWidget {
 public:
  enum class Edge { Top, Bottom };
  Bevel(QWidget* parent, Edge edge);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Edge edge_;
};

// Sets the field's top or bottom text margin so that the baseline of its text
// lines up with the label's, where centring the text in the field would put
// it lower or higher. Call it once both have their place and size.
void AlignBaselines(QLineEdit* field, const QLabel* label);

}  // namespace krel::ui
