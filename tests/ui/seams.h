// Test doubles for the window's seams: a presenter that records instead of
// showing, and file dialogs answered in advance.
#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <optional>

#include "FileDialog.h"
#include "Presentation.h"

namespace krel::test {

// Records every beep and box, installed for its lifetime.
class RecordingPresenter : public krel::ui::Presenter {
 public:
  RecordingPresenter() { krel::ui::SetPresenter(this); }
  ~RecordingPresenter() override { krel::ui::SetPresenter(nullptr); }
  RecordingPresenter(const RecordingPresenter&) = delete;
  RecordingPresenter& operator=(const RecordingPresenter&) = delete;

  void Beep() override { ++beeps; }
  void MessageBox(const QString& text) override { messages << text; }
  void ErrorBox(const QString& text) override { errors << text; }

  void Clear() {
    beeps = 0;
    messages.clear();
    errors.clear();
  }

  int beeps = 0;
  QList<QString> messages;
  QList<QString> errors;
};

// Gives the queued answers in order (or a cancel) and keeps
// every request, installed for its lifetime.
class ScriptedFileDialogs : public krel::ui::FileDialogRunner {
 public:
  ScriptedFileDialogs() { krel::ui::SetFileDialogRunner(this); }
  ~ScriptedFileDialogs() override { krel::ui::SetFileDialogRunner(nullptr); }
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  void Confirm(const QString& file, const QString& name_filter = QString()) {
    answers.push_back({false, {file, name_filter}});
  }
  void Cancel() { answers.push_back({true, {}}); }

  std::optional<krel::ui::FileDialogChoice> Run(QWidget*,
                                                const krel::ui::FileDialogRequest& request) override {
    requests << request;
    if (answers.empty()) return std::nullopt;
    const Answer answer = answers.front();
    answers.pop_front();
    if (answer.cancel) return std::nullopt;
    return answer.choice;
  }

  struct Answer {
    bool cancel;
    krel::ui::FileDialogChoice choice;
  };
  std::deque<Answer> answers;
  QList<krel::ui::FileDialogRequest> requests;
};

}  // namespace krel::test
