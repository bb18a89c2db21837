// The presentation of outcomes, through the replaceable presenter.
#include "Presentation.h"

#include <QApplication>

#include "Bytes.h"
#include "ErrorBox.h"
#include "MessageBox.h"
#include "krel/failures.h"
#include "krel/messages.h"

namespace krel::ui {
namespace {

// Routes the beep, the message box and the error box through the installed presenter, or through a
// function-local default when none is set. The application title is held in a function-local
// static. PresentOutcome chooses the beep for a refused outcome; otherwise it shows the outcome's
// message, converted from bytes, in the message box.
Presenter& DefaultPresenter() {
  static Presenter presenter;
  return presenter;
}

Presenter* current_presenter = nullptr;

QString& Title() {
  static QString title;
  return title;
}

// The installed presenter is not owned, so it must stay alive until SetPresenter(nullptr) replaces
// it.
Presenter& Current() { return current_presenter ? *current_presenter : DefaultPresenter(); }

}  // namespace

void Presenter::Beep() { QApplication::beep(); }

void Presenter::MessageBox(const QString& text) { RunMessageBox(text); }

void Presenter::ErrorBox(const QString& text) { RunErrorBox(text); }

void SetPresenter(Presenter* presenter) noexcept { current_presenter = presenter; }

void SoundBeep() { Current().Beep(); }

void ShowMessageBox(const QString& text) { Current().MessageBox(text); }

void ShowErrorBox(std::string_view failure_text) {
  Current().ErrorBox(FromBytes(krel::ErrorBoxText(failure_text)));
}

void PresentOutcome(const krel::Outcome& outcome) {
  if (outcome.refused()) {
    SoundBeep();
  } else {
    ShowMessageBox(FromBytes(outcome.message));
  }
}

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationTitle() { return Title(); }

QString WithLineBreaks(QString text) {
  // CR LF is replaced first so that it yields one break. "a\r\nb" becomes "a\nb"; replacing lone
  // CRs first would give "a\n\nb".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace krel::ui
