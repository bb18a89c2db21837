// Small controls of the main window that Qt has no exact match for.
#pragma once

#include <QLineEdit>
#include <QWidget>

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

}  // namespace krel::ui
