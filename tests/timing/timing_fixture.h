// A Krel Timing window for one test, with every seam in place: boxes and
// questions recorded and answered, file dialogs answered in advance, a
// folder of its own; and helpers to open a file and to answer a dialog.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>
#include <functional>
#include <memory>

#include "BackgroundJob.h"
#include "LineTableModel.h"
#include "Question.h"
#include "TimingWindow.h"
#include "seams.h"

namespace krel::test {

// Gives the queued answers in order (No when none is left) and keeps every question.
class ScriptedQuestions : public krel::timing::Questioner {
 public:
  ScriptedQuestions() { krel::timing::SetQuestioner(this); }
  ~ScriptedQuestions() override { krel::timing::SetQuestioner(nullptr); }
  ScriptedQuestions(const ScriptedQuestions&) = delete;
  ScriptedQuestions& operator=(const ScriptedQuestions&) = delete;

  krel::timing::Answer Ask(QWidget*, const QString& text, bool with_cancel) override {
    asked << text;
    offered_cancel << with_cancel;
    if (answers.empty()) return krel::timing::Answer::No;
    const krel::timing::Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<krel::timing::Answer> answers;
  QList<QString> asked;
  QList<bool> offered_cancel;
};

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs answer on the next modal dialog of that type once it shows, from
// inside its event loop; whatever the answer leaves open is then cancelled.
// It polls rather than waits, so it may be set up before or after the call
// that opens the dialog, as long as that call runs an event loop.
template <class Dialog = QDialog, class Answer>
void WhenDialogShows(Answer answer) {
  auto* poll = new QTimer(QCoreApplication::instance());  // gone with the application at the latest
  poll->setInterval(10);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, answer] {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
      if (++*tries == 1000) {
        qWarning("no dialog showed in 10 s");
        poll->deleteLater();
      }
      return;
    }
    poll->stop();
    poll->deleteLater();
    answer(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  poll->start();
}

class TimingFixture {
 protected:
  // The film of the README's examples, with one malformed line.
  static QByteArray Film() {
    return "{1}{1}25\r\n{250}{300}Hello\r\n{1001}{1100}World\r\nbad line\r\n{1502}{1600}Bye\r\n";
  }

  // A fresh window; a fresh folder too, unless one is there already.
  void ShowWindow() {
    if (!folder_) folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    presenter_ = std::make_unique<RecordingPresenter>();
    dialogs_ = std::make_unique<ScriptedFileDialogs>();
    questions_ = std::make_unique<ScriptedQuestions>();
    window_ = std::make_unique<krel::timing::TimingWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // The window gone; its folder too, unless keep_folder.
  void CloseWindow(bool keep_folder = false) {
    window_.reset();
    questions_.reset();
    dialogs_.reset();
    presenter_.reset();
    if (!keep_folder) folder_.reset();
  }

  // Gives the window the focus back, as the system does once a dialog has closed.
  void Activate() {
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  // Writes the bytes as name in the test's folder and opens the file, waiting until it is read.
  QString Open(const QByteArray& bytes, const QString& name = QStringLiteral("film.sub")) {
    const QString path = dir().filePath(name);
    WriteBytes(path, bytes);
    window_->OpenFile(path);
    window_->job()->Wait();
    return path;
  }

  // The text a cell shows.
  QString Cell(int row, int column) const {
    return window_->model()->data(window_->model()->index(row, column)).toString();
  }
  bool ChangedCell(int row, int column) const {
    return window_->model()->data(window_->model()->index(row, column), krel::timing::LineTableModel::kChangedRole).toBool();
  }

  QTemporaryDir& dir() const { return *folder_; }

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<RecordingPresenter> presenter_;
  std::unique_ptr<ScriptedFileDialogs> dialogs_;
  std::unique_ptr<ScriptedQuestions> questions_;
  std::unique_ptr<krel::timing::TimingWindow> window_;
};

}  // namespace krel::test
