// Save As on the offscreen platform: the name suggested beside the
// original, the file written as krel-cli writes it with the report beside
// it, the original refused, a question before an existing file is replaced,
// failures with the system's text and nothing written, and the question
// before unsaved fixes are dropped.
#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>

#include <chrono>
#include <filesystem>

#include "ShiftDialog.h"
#include "krel/retime.h"
#include "timing_fixture.h"

using krel::timing::Answer;

// Each slot shows the window and opens a fresh Film(), keeping its path in original_. The
// fixture's dialogs_, questions_ and presenter_ give queued answers and record what was asked and
// shown.
class SaveTest : public QObject, protected krel::test::TimingFixture {
  Q_OBJECT

 private slots:
  void init() {
    ShowWindow();
    original_ = Open(Film());
  }
  void cleanup() { CloseWindow(); }

  void suggestsANameBesideTheOriginal() {
    // Film() starts {250}{300}Hello, and a shift of 50 makes it {300}{350}Hello.
    ApplyShift(QStringLiteral("50"));
    // The save dialog answers nothing, so the request is recorded, nothing is saved and the window
    // stays modified.
    dialogs_->Cancel();
    window_->SaveAs();
    QCOMPARE(dialogs_->requests.size(), 1);
    QCOMPARE(dialogs_->requests[0].kind, krel::ui::FileDialogKind::Save);
    // The suggestion puts ".fixed" before the extension: film.sub becomes film.fixed.sub.
    QCOMPARE(dialogs_->requests[0].file, dir().filePath(QStringLiteral("film.fixed.sub")));
    QVERIFY(window_->isWindowModified());
  }

  // Byte for byte what krel-cli shift writes, malformed line and report included.
  void writesWhatTheCommandWrites() {
    ApplyShift(QStringLiteral("50"));
    const QString saved = dir().filePath(QStringLiteral("film.fixed.sub"));
    dialogs_->Confirm(saved);
    window_->SaveAs();
    // Saving runs as a job, so its files must be waited for before they are read.
    window_->job()->Wait();

    QTemporaryDir command_dir;
    const QString expected = command_dir.filePath(QStringLiteral("film.fixed.sub"));
    // The command writes into a separate folder under the same name, so its krel_err.txt lands
    // beside it and can be compared with the window's.
    const krel::Outcome command = krel::ShiftFrames(original_.toStdString(), expected.toStdString(), 50, {});
    QVERIFY(!command.refused());
    QCOMPARE(krel::test::ReadBytes(saved), krel::test::ReadBytes(expected));
    QCOMPARE(krel::test::ReadBytes(dir().filePath(QStringLiteral("krel_err.txt"))),
             krel::test::ReadBytes(command_dir.filePath(QStringLiteral("krel_err.txt"))));
    QCOMPARE(krel::test::ReadBytes(original_), Film());
    // The malformed line left out is told in a box, as the command tells it.
    QCOMPARE(presenter_->messages.size(), 1);
    // The two messages differ only in the folder and in line endings, so both are mapped to the
    // window's form before comparing.
    QCOMPARE(presenter_->messages[0], QString::fromStdString(command.message)
                                          .replace(command_dir.path(), dir().path())
                                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The one error is Film()'s malformed line, left out of the output.
    QCOMPARE(window_->statusBar()->currentMessage(), saved + QStringLiteral(" generated (1 errors found)"));
    QVERIFY(!window_->isWindowModified());
    QVERIFY(presenter_->errors.isEmpty());
  }

  void theOriginalItselfIsRefusedAsTheCommandsRefuseIt() {
    ApplyShift(QStringLiteral("50"));
    dialogs_->Confirm(original_);
    window_->SaveAs();
    window_->job()->Wait();
    // The check against the original comes before the replace question, so nothing is asked.
    QVERIFY(questions_->asked.isEmpty());  // not asked to replace: it is refused
    QCOMPARE(presenter_->errors, QList<QString>{QStringLiteral("Cannot create file ") + original_ + QLatin1Char('.')});
    QCOMPARE(krel::test::ReadBytes(original_), Film());
    QVERIFY(window_->isWindowModified());
  }

  void anExistingFileIsReplacedOnlyAfterAQuestion() {
    ApplyShift(QStringLiteral("50"));
    const QString existing = dir().filePath(QStringLiteral("new.sub"));
    krel::test::WriteBytes(existing, "keep me\r\n");
    questions_->answers = {Answer::No};
    dialogs_->Confirm(existing);
    window_->SaveAs();
    // With No, no job is started and the existing bytes stay.
    QVERIFY(!window_->job()->Running());
    QCOMPARE(questions_->asked, QList<QString>{existing + QStringLiteral(" already exists.\nReplace it?")});
    // The replace question offers no Cancel, unlike the one on closing.
    QCOMPARE(questions_->offered_cancel, QList<bool>{false});
    QCOMPARE(krel::test::ReadBytes(existing), QByteArray("keep me\r\n"));

    questions_->answers = {Answer::Yes};
    dialogs_->Confirm(existing);
    window_->SaveAs();
    window_->job()->Wait();
    // After Yes, the file holds the shifted output from its first lines.
    QVERIFY(krel::test::ReadBytes(existing).startsWith("{1}{1}25\r\n{300}{350}Hello\r\n"));
  }

  void aFailureIsShownWithTheSystemsTextAndNothingIsWritten() {
    ApplyShift(QStringLiteral("50"));
    const QString nowhere = dir().filePath(QStringLiteral("missing/new.sub"));
    dialogs_->Confirm(nowhere);
    window_->SaveAs();
    window_->job()->Wait();
    // The error names the path, the missing folder is not created and no report is written.
    QCOMPARE(presenter_->errors, QList<QString>{QStringLiteral("Cannot create file ") + nowhere + QLatin1Char('.')});
    QVERIFY(!QFileInfo::exists(dir().filePath(QStringLiteral("missing"))));
    QVERIFY(!QFileInfo::exists(dir().filePath(QStringLiteral("krel_err.txt"))));
    QVERIFY(window_->isWindowModified());
  }

  void anOriginalChangedSinceItWasOpenedIsRefused() {
    ApplyShift(QStringLiteral("50"));
    // The original grows, so it differs from what was opened, and the save is refused with a
    // message, not an error.
    krel::test::WriteBytes(original_, Film() + "{2000}{2100}More\r\n");
    const QString saved = dir().filePath(QStringLiteral("new.sub"));
    dialogs_->Confirm(saved);
    window_->SaveAs();
    window_->job()->Wait();
    QCOMPARE(presenter_->messages,
             QList<QString>{QStringLiteral("the original file has changed since it was opened: open it again")});
    QVERIFY(!QFileInfo::exists(saved));
  }

  // The same size, and the time put back: which file stands at the path and
  // what it holds tell the change. A file only touched is saved.
  void aChangedOriginalOfTheSameSizeIsTold_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Hello rewritten in place") << QStringLiteral("in place") << true;
    QTest::newRow("other frames by sed -i") << QStringLiteral("sed") << true;
    QTest::newRow("touched") << QStringLiteral("touch") << false;
  }
  void aChangedOriginalOfTheSameSizeIsTold() {
    QFETCH(QString, change);
    QFETCH(bool, refused);
    namespace fs = std::filesystem;
    const fs::path path = original_.toStdString();
    const fs::file_time_type read_at = fs::last_write_time(path);
    ApplyShift(QStringLiteral("50"));
    QByteArray now = Film();
    if (change == QStringLiteral("in place")) {
      now.replace("Hello", "XXXXX");
      krel::test::WriteBytes(original_, now);
    } else if (change == QStringLiteral("sed")) {
      now.replace("{1001}{1100}", "{1101}{1200}");
      QCOMPARE(QProcess::execute(QStringLiteral("sed"), {QStringLiteral("-i"), QStringLiteral("s/{1001}{1100}/{1101}{1200}/"), original_}), 0);
    }
    QCOMPARE(krel::test::ReadBytes(original_), now);
    // For the refused cases the time is put back, so only the file and its content show the
    // change; touch moves it 10 s forward.
    fs::last_write_time(path, refused ? read_at : read_at + std::chrono::seconds(10));

    const QString saved = dir().filePath(QStringLiteral("new.sub"));
    dialogs_->Confirm(saved);
    window_->SaveAs();
    window_->job()->Wait();
    QVERIFY(presenter_->errors.isEmpty());
    if (refused) {
      QCOMPARE(presenter_->messages,
               QList<QString>{QStringLiteral("the original file has changed since it was opened: open it again")});
      QVERIFY(!QFileInfo::exists(saved));
      QVERIFY(!QFileInfo::exists(dir().filePath(QStringLiteral("krel_err.txt"))));
      QVERIFY(window_->isWindowModified());
    } else {
      // The save goes ahead, with World's 1001 to 1100 shifted to 1051 to 1150.
      QVERIFY(krel::test::ReadBytes(saved).startsWith("{1}{1}25\r\n{300}{350}Hello\r\n{1051}{1150}World\r\n"));
      QCOMPARE(window_->statusBar()->currentMessage(), saved + QStringLiteral(" generated (1 errors found)"));
      QVERIFY(!window_->isWindowModified());
    }
    // Either way the original keeps what the test left in it.
    QCOMPARE(krel::test::ReadBytes(original_), now);
  }

  void closingWithUnsavedFixesAsks() {
    ApplyShift(QStringLiteral("50"));
    // Cancel keeps the window open, and this question offers Cancel.
    questions_->answers = {Answer::Cancel};
    QVERIFY(!window_->close());
    QCOMPARE(questions_->asked, QList<QString>{QStringLiteral("The timing fixes applied to film.sub are not saved.\nSave them first?")});
    QCOMPARE(questions_->offered_cancel, QList<bool>{true});
    QVERIFY(window_->isVisible());

    // Yes saves first, then closes.
    questions_->answers = {Answer::Yes};
    const QString saved = dir().filePath(QStringLiteral("closing.sub"));
    dialogs_->Confirm(saved);
    // close returns false because the save runs first as a job; the window closes once the job
    // ends, which QTRY_VERIFY waits for.
    QVERIFY(!window_->close());
    window_->job()->Wait();
    QTRY_VERIFY(!window_->isVisible());
    QVERIFY(QFileInfo::exists(saved));
  }

  void closingWithoutSavingDropsTheFixes() {
    ApplyShift(QStringLiteral("50"));
    questions_->answers = {Answer::No};
    // No closes at once, after one question, leaving the original untouched.
    QVERIFY(window_->close());
    QCOMPARE(questions_->asked.size(), 1);
    QCOMPARE(krel::test::ReadBytes(original_), Film());
  }

  void openingAnotherFileAsksFirst() {
    ApplyShift(QStringLiteral("50"));
    const QString other = dir().filePath(QStringLiteral("other.sub"));
    krel::test::WriteBytes(other, "{10}{20}other\r\n");
    // Cancel keeps the open file; No then opens the other one, clearing the undo stack and the
    // modified mark.
    questions_->answers = {Answer::Cancel};
    window_->OpenFile(other);
    window_->job()->Wait();
    QCOMPARE(window_->FilePath(), original_);
    questions_->answers = {Answer::No};
    window_->OpenFile(other);
    window_->job()->Wait();
    QCOMPARE(window_->FilePath(), other);
    QCOMPARE(window_->undoStack()->count(), 0);
    QVERIFY(!window_->isWindowModified());
  }

 private:
  void ApplyShift(const QString& offset) {
    // The handler is set up before ShowShift, which is the call that shows the dialog. It types
    // the offset and presses Return.
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([offset](krel::timing::ShiftDialog* d) {
      d->offsetField()->setText(offset);
      QTest::keyClick(d->offsetField(), Qt::Key_Return);
    });
    window_->ShowShift();
  }

  // The path of the file opened in init.
  QString original_;
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"
