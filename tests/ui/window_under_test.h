// A main window for one test, with its seams in place: a presenter that
// records instead of showing, and file dialogs answered in advance.
#pragma once

#include "MainU.h"
#include "seams.h"

namespace krel::test {

struct WindowUnderTest {
  RecordingPresenter presenter;
  ScriptedFileDialogs dialogs;
  TfmMain form;  // made last, so it goes first
};

}  // namespace krel::test
