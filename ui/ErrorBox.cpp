// The error box on QMessageBox, with the focus given back afterwards.
#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "Presentation.h"

namespace krel::ui {

void RunErrorBox(const QString& text) {
  // Taken before the box opens, because exec() moves activation and focus to the box; each
  // QPointer turns null if its widget is destroyed while the box runs.
  const QPointer<QWidget> active = QApplication::activeWindow();
  const QPointer<QWidget> focus = QApplication::focusWidget();

  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), WithLineBreaks(text),
                  QMessageBox::Ok);
  box.setObjectName(QStringLiteral("errorBox"));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();

  if (active) {
    active->activateWindow();
    // Only a focus widget inside the reactivated window gets its focus back.
    if (focus && focus->window() == active) focus->setFocus(Qt::ActiveWindowFocusReason);
  }
}

}  // namespace krel::ui
