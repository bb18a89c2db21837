// The presentation of command outcomes: the beep, the message box and the
// error box, each behind a seam that tests replace.
#pragma once

#include <QString>
#include <string_view>

#include "krel/outcome.h"

namespace krel::ui {

// Plays the system's alert sound and returns at once.
void SoundBeep();
// Shows the text in the message box and returns when the box has closed.
void ShowMessageBox(const QString& text);
// Shows a failure's message text, as bytes, in the error box with the full
// stop rule applied, and returns when the box has closed.
void ShowErrorBox(std::string_view failure_text);

// Refused: the beep; a message: the message box.
void PresentOutcome(const krel::Outcome& outcome);

// The application title: the caption of both boxes. It is kept here rather
// than as Qt's application display name, which Qt would append to the title
// of every other window (the file dialogs) on X11.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Line ends of the core's texts (CR LF, or a lone CR or LF) as Qt's '\n'.
QString WithLineBreaks(QString text);

// The seam: what the operations above do. The default shows the real boxes;
// a test installs its own to record the calls instead of blocking.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Beep();
  virtual void MessageBox(const QString& text);
  virtual void ErrorBox(const QString& text);  // the text as shown
};

// Installs a presenter (not owned); nullptr brings back the default.
void SetPresenter(Presenter* presenter) noexcept;

}  // namespace krel::ui
