// The question box on QMessageBox, with the application title as its caption.
#include "Question.h"

#include <QMessageBox>

#include "Presentation.h"

namespace krel::timing {
namespace {

// The questioner that SetQuestioner installed, not owned here; while it is nullptr, the standard
// box asks instead.
Questioner* current_questioner = nullptr;

Answer AskInBox(QWidget* owner, const QString& text, bool with_cancel) {
  QMessageBox box(QMessageBox::Question, krel::ui::ApplicationTitle(), text,
                  with_cancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                              : QMessageBox::Yes | QMessageBox::No,
                  owner);
  box.setObjectName(QStringLiteral("questionBox"));
  // Plain text, so a file name with angle brackets in it shows as written.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::No);
  // A box closed without Yes or No falls to the default case: Cancel where Cancel was offered,
  // else No. These are the same answers Esc gives.
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return with_cancel ? Answer::Cancel : Answer::No;
  }
}

}  // namespace

// Every question the window asks passes here, so an installed questioner answers all of them and
// no box appears.
Answer Ask(QWidget* owner, const QString& text, bool with_cancel) {
  return current_questioner ? current_questioner->Ask(owner, text, with_cancel) : AskInBox(owner, text, with_cancel);
}

void SetQuestioner(Questioner* questioner) noexcept { current_questioner = questioner; }

}  // namespace krel::timing
