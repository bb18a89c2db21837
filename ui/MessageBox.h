// The message box: a small box of the program's own, because QMessageBox
// wraps at a width of its own and guesses rich text.
#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QString>

class QLabel;
class QPushButton;

namespace krel::ui {

// Caption the application title, no icon, the text as plain text wrapped at
// half the screen's width (a wider word widens the box), one centred "OK"
// that Enter, Esc and Space press; centred on the screen of the active window.
class MessageBoxDialog : public QDialog {
 public:
  explicit MessageBoxDialog(const QString& text);

  QLabel* textLabel() const { return text_; }
  QPushButton* okButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* text_;
  QPushButton* ok_;
};

// The text with a line break put in for the last blank before a line grows
// wider than wrap_width; a line without blanks is never broken, however wide.
QString WrapAtBlanks(const QString& text, const QFontMetrics& metrics, int wrap_width);

// Tabs as blanks up to the next stop of eight characters.
QString ExpandTabs(const QString& text);

// Shows the box for the text and returns when it has closed.
void RunMessageBox(const QString& text);

}  // namespace krel::ui
