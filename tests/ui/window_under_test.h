// A main window for one test, with its seams in place: a presenter that
// records instead of showing, and file dialogs answered in advance.
#pragma once

#include <memory>

#include "MainU.h"
#include "seams.h"

namespace krel::test {

struct WindowUnderTest {
  RecordingPresenter presenter;
  ScriptedFileDialogs dialogs;
  TfmMain form;  // made last, so it goes first
};

// The set-up that every window test shares, for a QtTest class to derive
// from beside QObject: a fresh window shown in init(), gone in cleanup().
class WindowFixture {
 protected:
  void ShowWindow() {
    window_ = std::make_unique<WindowUnderTest>();
    form_ = &window_->form;
    presenter_ = &window_->presenter;
    dialogs_ = &window_->dialogs;
    form_->show();
  }
  void CloseWindow() {
    form_ = nullptr;
    presenter_ = nullptr;
    dialogs_ = nullptr;
    window_.reset();
  }

  std::unique_ptr<WindowUnderTest> window_;
  TfmMain* form_ = nullptr;
  RecordingPresenter* presenter_ = nullptr;
  ScriptedFileDialogs* dialogs_ = nullptr;
};

}  // namespace krel::test
