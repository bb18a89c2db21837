// Each tool of the Timing menu on the offscreen platform: its dialog opens
// with the focus in its first field, Enter applies and Esc cancels, a value
// that cannot be applied keeps the dialog open with the reason, the table
// shows the effect at once, and Undo and Redo step through the tools.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>

#include "AlignDialog.h"
#include "AlignResultDialog.h"
#include "FrameRateDialog.h"
#include "ShiftDialog.h"
#include "SyncDialog.h"
#include "TidyDialog.h"
#include "krel/timing_edits.h"
#include "timing_fixture.h"

using krel::timing::LineTableModel;

class ToolsTest : public QObject, protected krel::test::TimingFixture {
  Q_OBJECT

 private slots:
  // ShowWindow must come first: Open writes into the fixture's folder and needs the window it
  // creates.
  void init() {
    ShowWindow();
    Open(Film());
  }
  // Drops the window and its folder, so no file or undo step carries over to the next test.
  void cleanup() { CloseWindow(); }

  // Each tool by its key: the dialog, the field with the focus.
  void toolsOpenByTheirKeys_data() {
    // One row per tool: the shortcut, the objectName of the dialog it should open, and the
    // objectName of the widget that should hold the focus there.
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("focus");
    QTest::newRow("shift") << QKeySequence(QStringLiteral("Ctrl+T")) << "shiftDialog" << "offset";
    QTest::newRow("frame rate") << QKeySequence(QStringLiteral("Ctrl+R")) << "frameRateDialog" << "from";
    QTest::newRow("sync") << QKeySequence(QStringLiteral("Ctrl+Y")) << "syncDialog" << "firstLine";
    QTest::newRow("align") << QKeySequence(QStringLiteral("Ctrl+L")) << "alignDialog" << "reference";
  }
  void toolsOpenByTheirKeys() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, dialog);
    QFETCH(QString, focus);
    QString shown, focused;
    // With the default QDialog type, whatever modal dialog shows first is the one recorded.
    krel::test::WhenDialogShows([&](QDialog* d) {
      shown = d->objectName();
      focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    // The keys go to the table and not the window, so the shortcuts have to work while the table
    // has the focus.
    QTest::keySequence(window_->table(), keys);
    QCOMPARE(shown, dialog);
    QCOMPARE(focused, focus);
    // Opening a tool and cancelling it must leave nothing to undo.
    QVERIFY(window_->undoStack()->count() == 0);
  }

  void shiftAppliesOnEnterAndShowsTheResultAtOnce() {
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([](krel::timing::ShiftDialog* d) {
      QTest::keyClicks(d->offsetField(), QStringLiteral("50"));
      QTest::keyClick(d->offsetField(), Qt::Key_Return);
    });
    window_->ShowShift();
    // 250 + 50 = 300 on row 1 and 1600 + 50 = 1650 on row 4. The three shifted lines are rows 1, 2
    // and 4, which gives the "3 lines changed" in the status message.
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("300"));
    QCOMPARE(Cell(4, LineTableModel::End), QStringLiteral("1650"));
    QCOMPARE(Cell(0, LineTableModel::Text), QStringLiteral("25"));  // the frame-rate line never moves
    QVERIFY(ChangedCell(1, LineTableModel::Start));
    // The malformed row 3 is skipped, so its cell is not marked as changed.
    QVERIFY(!ChangedCell(3, LineTableModel::Start));
    QVERIFY(window_->isWindowModified());
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Shift: 3 lines changed"));
  }

  void escapeCancelsWithoutAChange() {
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([](krel::timing::ShiftDialog* d) {
      QTest::keyClicks(d->offsetField(), QStringLiteral("50"));
      QTest::keyClick(d->offsetField(), Qt::Key_Escape);
    });
    window_->ShowShift();
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("250"));
    QCOMPARE(window_->undoStack()->count(), 0);
    QVERIFY(!window_->isWindowModified());
  }

  // Values that cannot be applied: the reason in the dialog, a beep, and
  // the dialog stays for another try.
  void refusalsKeepTheDialogOpen_data() {
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("reason");
    // "0" parses but would move nothing, so it is refused with its own reason and not the parse
    // message.
    QTest::newRow("zero") << "0" << "the frame offset is 0";
    const QString no_offset = QStringLiteral("The offset must be a whole number of frames or a time, such as 25, -150 or -2.5s");
    QTest::newRow("not a number") << "12a" << no_offset;
    // 2147483648 is one past the largest 32-bit signed int, so it fails the same parse as text
    // that is not a number.
    QTest::newRow("beyond 32 bits") << "2147483648" << no_offset;
    QTest::newRow("not a time") << "1:75.0" << no_offset;
    // 0.019 s × 25 fps = 0.475 frames, which rounds to 0, so the time is refused like a zero
    // offset.
    QTest::newRow("a time of no frame") << "0.019s" << "0.019s is 0 frames at 25 fps, so nothing would move";
    QTest::newRow("below frame 0") << "-300" << "line 2 would start at frame -50";
    QTest::newRow("a time below frame 0") << "-0:00:12" << "line 2 would start at frame -50";
  }
  void refusalsKeepTheDialogOpen() {
    QFETCH(QString, offset);
    QFETCH(QString, reason);
    QString shown;
    bool still_open = false;
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([&](krel::timing::ShiftDialog* d) {
      QTest::keyClicks(d->offsetField(), offset);
      QTest::keyClick(d->offsetField(), Qt::Key_Return);
      still_open = d->isVisible();
      shown = d->problemLabel()->isVisible() ? d->problemLabel()->text() : QString();
    });
    window_->ShowShift();
    QVERIFY(still_open);
    QCOMPARE(shown, reason);
    // Exactly one beep per refused Enter, counted by the fixture's recording presenter.
    QCOMPARE(presenter_->beeps, 1);
    QCOMPARE(window_->undoStack()->count(), 0);
  }

  // A time is made frames at the file's rate, as krel-cli makes it, and said so.
  void shiftTakesATime() {
    ApplyShift(QStringLiteral("+0:00:02.5"));
    // 2.5 s × 25 = 62.5 frames, rounded to 63, so 250 + 63 = 313. The message also gives the time
    // those 63 frames really stand for: 63 / 25 = 2.520 s.
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("313"));
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("Shift: 3 lines changed; +0:00:02.5 is 63 frames at 25 fps, +0:00:02.520"));
  }

  // Without a frame-rate line, a time waits for the rate chosen for the times.
  void aTimeNeedsARate() {
    // This file has no frame-rate line, so Hello is row 0 and not row 1.
    Open("{250}{300}Hello\r\n");
    QString shown;
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([&](krel::timing::ShiftDialog* d) {
      d->offsetField()->setText(QStringLiteral("2s"));
      QTest::keyClick(d->offsetField(), Qt::Key_Return);
      shown = d->problemLabel()->text();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    window_->ShowShift();
    QCOMPARE(shown, QStringLiteral("the file has no frame-rate line: choose its rate for the times first"));
    // The rate for times is picked on the window's own combo box, outside the dialog, before the
    // shift is tried again.
    window_->findChild<QComboBox*>(QStringLiteral("timesRate"))->setCurrentText(QStringLiteral("23.976"));
    ApplyShift(QStringLiteral("2s"));
    // 2 s × 23.976 = 47.95 frames, rounded to 48, so 250 + 48 = 298.
    QCOMPARE(Cell(0, LineTableModel::Start), QStringLiteral("298"));
  }

  void clampTurnsTheRefusalIntoFrameZero() {
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([](krel::timing::ShiftDialog* d) {
      // −301 takes row 1 to 250 − 301 = −51 and 300 − 301 = −1. With clamping both become 0, which
      // gives the two clamped frame numbers. Rows 2 and 4 stay above 0 (700 and 1201).
      d->offsetField()->setText(QStringLiteral("-301"));
      d->clampBox()->setChecked(true);
      QTest::keyClick(d->offsetField(), Qt::Key_Return);
    });
    window_->ShowShift();
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("0"));
    QCOMPARE(Cell(1, LineTableModel::End), QStringLiteral("0"));
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Shift: 3 lines changed, 2 frame numbers clamped"));
  }

  // The selected lines, or from the first selected line on.
  void shiftActsOnTheSelectedLines_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("starts");
    // Offset 10 with rows 1-2 selected. Row 3 is malformed and shows an empty start. Only the
    // "selected" scope leaves row 4 at 1502.
    QTest::newRow("all") << "allLines" << QStringList{"260", "1011", "", "1512"};
    QTest::newRow("selected") << "selectedLines" << QStringList{"260", "1011", "", "1502"};
    QTest::newRow("from the first on") << "fromSelectedLine" << QStringList{"260", "1011", "", "1512"};
  }
  void shiftActsOnTheSelectedLines() {
    QFETCH(QString, scope);
    QFETCH(QStringList, starts);
    // A selection of two rows is what makes "selectedLines" the scope that is checked when the
    // dialog opens.
    Select(1, 2);
    bool selected_first = false;
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([&](krel::timing::ShiftDialog* d) {
      selected_first = d->findChild<QRadioButton*>(QStringLiteral("selectedLines"))->isChecked();
      d->findChild<QRadioButton*>(scope)->setChecked(true);
      d->offsetField()->setText(QStringLiteral("10"));
      QTest::keyClick(d->offsetField(), Qt::Key_Return);
    });
    window_->ShowShift();
    QVERIFY(selected_first);  // a selection of several lines is what the tool acts on first
    QStringList shown;
    for (int row = 1; row <= 4; ++row) shown << Cell(row, LineTableModel::Start);
    QCOMPARE(shown, starts);
  }

  void frameRateFromTheHeaderRewritesTheRateLine() {
    krel::test::WhenDialogShows<krel::timing::FrameRateDialog>([](krel::timing::FrameRateDialog* d) {
      // "header" as the source means the 25 from the file's frame-rate line, and 23.976 is the
      // default target.
      QCOMPARE(d->fromField()->currentText(), QStringLiteral("header"));
      QCOMPARE(d->toField()->currentText(), QStringLiteral("23.976"));
      QTest::keyClick(d->fromField(), Qt::Key_Return);
    });
    window_->ShowFrameRate();
    QCOMPARE(Cell(0, LineTableModel::Text), QStringLiteral("23.976"));
    QVERIFY(ChangedCell(0, LineTableModel::Text));
    // 250 × 23.976 / 25 = 239.76, rounded to 240. Row 2's end is 1100 × 23.976 / 25 = 1054.94,
    // rounded to 1055.
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("240"));
    QCOMPARE(Cell(2, LineTableModel::End), QStringLiteral("1055"));
    // Times now follow the new frame-rate line.
    QCOMPARE(Cell(1, LineTableModel::StartTime), QStringLiteral("0:00:10.010"));
  }

  void frameRateRefusesAnUnknownRate() {
    QString shown;
    krel::test::WhenDialogShows<krel::timing::FrameRateDialog>([&](krel::timing::FrameRateDialog* d) {
      d->toField()->setCurrentText(QStringLiteral("fast"));
      QTest::keyClick(d->toField(), Qt::Key_Return);
      shown = d->problemLabel()->text();
    });
    window_->ShowFrameRate();
    QCOMPARE(shown, QStringLiteral("To must be a frame rate such as 25, 29.5, 23.976 or 24000/1001, above 0 and at most 1000"));
  }

  void syncTakesItsAnchorsFromTheSelection() {
    Select(1, 4);
    QString first_line, first_frame, second_line;
    krel::test::WhenDialogShows<krel::timing::SyncDialog>([&](krel::timing::SyncDialog* d) {
      first_line = d->firstLineField()->text();
      first_frame = d->firstFrameField()->text();
      second_line = d->secondLineField()->text();
      d->firstFrameField()->setText(QStringLiteral("240"));
      d->secondFrameField()->setText(QStringLiteral("1440"));
      QTest::keyClick(d->secondFrameField(), Qt::Key_Return);
    });
    window_->ShowSync();
    QCOMPARE(first_line, QStringLiteral("2"));
    QCOMPARE(first_frame, QStringLiteral("250"));
    QCOMPARE(second_line, QStringLiteral("5"));
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("240"));
    QCOMPARE(Cell(4, LineTableModel::Start), QStringLiteral("1440"));
    // The scale is (1440 − 240) / (1502 − 250) = 1200 / 1252, which reduces to 300/313.
    QVERIFY(window_->statusBar()->currentMessage().contains(QStringLiteral("scale 300/313")));
  }

  void syncRefusesAMalformedAnchor() {
    QString shown;
    krel::test::WhenDialogShows<krel::timing::SyncDialog>([&](krel::timing::SyncDialog* d) {
      d->firstLineField()->setText(QStringLiteral("2"));
      d->firstFrameField()->setText(QStringLiteral("240"));
      d->secondLineField()->setText(QStringLiteral("4"));
      d->secondFrameField()->setText(QStringLiteral("1440"));
      QTest::keyClick(d->secondFrameField(), Qt::Key_Return);
      shown = d->problemLabel()->text();
    });
    window_->ShowSync();
    QCOMPARE(shown, QStringLiteral("line 4 is malformed"));
  }

  // Tidy from the Timing menu: the rules as frames or times, the ends moved
  // as krel-cli tidy moves them, and rules that cannot be used refused.
  void tidyMovesTheEnds() {
    // The rows are: 0 rate line, 1 a 250-300, 2 b 290-400, 3 bad, 4 c 402-404, 5 d 600-900. Row
    // 1's end overlaps row 2's start, row 2 and row 5 are too long for the maximum, and row 4 is
    // too short for the minimum.
    Open("{1}{1}25\r\n{250}{300}a\r\n{290}{400}b\r\nbad\r\n{402}{404}c\r\n{600}{900}d\r\n");
    QStringList problems;
    krel::test::WhenDialogShows<krel::timing::TidyDialog>([&](krel::timing::TidyDialog* d) {
      QCOMPARE(d->focusWidget(), d->gapField());
      d->gapField()->setText(QStringLiteral("2"));
      d->minDurationField()->setText(QStringLiteral("3s"));
      d->maxDurationField()->setText(QStringLiteral("2s"));
      // First try: the 3 s minimum is 75 frames and the 2 s maximum is 50 frames, so the minimum
      // is above the maximum and the rules are refused.
      QTest::keyClick(d->gapField(), Qt::Key_Return);
      problems << d->problemLabel()->text();
      // A negative minimum is refused with the parse message. The next value, 10, is the first
      // that applies.
      d->minDurationField()->setText(QStringLiteral("-1"));
      QTest::keyClick(d->gapField(), Qt::Key_Return);
      problems << d->problemLabel()->text();
      d->minDurationField()->setText(QStringLiteral("10"));
      QTest::keyClick(d->gapField(), Qt::Key_Return);
    });
    // The tool is reached through its menu action and not a shortcut, because no key is tested for
    // Tidy.
    window_->findChild<QAction*>(QStringLiteral("actionTidy"))->trigger();
    QCOMPARE(problems, (QStringList{
                           QStringLiteral("the minimum duration of 75 frames is above the maximum of 50 frames"),
                           QStringLiteral("The least duration must be a frame number from 0 to 2147483647 or a time "
                                          "such as 0:01:02.300")}));
    QStringList ends;
    for (int row : {1, 2, 4, 5}) ends << Cell(row, LineTableModel::End);
    // Row 1's end becomes 290 − 2 (the gap) = 288. Row 2 is cut to 290 + 50 = 340 and row 5 to 600
    // + 50 = 650. Row 4 is stretched to 402 + 10 = 412.
    QCOMPARE(ends, (QStringList{"288", "340", "412", "650"}));
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("Tidy: 4 lines changed; 1 end moved earlier for an overlap; 2 ends moved earlier for a "
                            "maximum duration of 50 frames; 1 end moved later for a minimum duration of 10 frames; "
                            "2s is 50 frames at 25 fps"));
    // After the dialog closes the window has to be active again, or Ctrl+Z sent to the table would
    // not reach the undo shortcut.
    Activate();
    QTest::keySequence(window_->table(), QKeySequence(QStringLiteral("Ctrl+Z")));
    // One undo brings back row 2's end of 400, so the whole Tidy is a single undo step.
    QCOMPARE(Cell(2, LineTableModel::End), QStringLiteral("400"));
  }

  void undoAndRedoStepThroughTheTools() {
    // Two shifts stack up on row 1: 250 → 260 → 360.
    ApplyShift(QStringLiteral("10"));
    ApplyShift(QStringLiteral("100"));
    Activate();
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("360"));
    QTest::keySequence(window_->table(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("260"));
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Undone: Shift"));
    QTest::keySequence(window_->table(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("250"));
    // Undoing back to the opened state also clears the change marks and the window's modified
    // flag.
    QVERIFY(!ChangedCell(1, LineTableModel::Start));
    QVERIFY(!window_->isWindowModified());
    QVERIFY(!window_->findChild<QAction*>(QStringLiteral("actionUndo"))->isEnabled());
    // Redo is bound to Ctrl+Shift+Z.
    QTest::keySequence(window_->table(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("260"));
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Redone: Shift"));
    QTest::keySequence(window_->table(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("360"));
    QVERIFY(!window_->findChild<QAction*>(QStringLiteral("actionRedo"))->isEnabled());
    // A new tool after an undo drops what could have been redone.
    window_->undoStack()->undo();
    ApplyShift(QStringLiteral("1"));
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("261"));
    QCOMPARE(window_->undoStack()->count(), 2);
  }

  // A reference in another format whose timing is right: the result is shown
  // before it is applied, then applied as one tool.
  void alignShowsWhatItFoundBeforeApplying() {
    // AlignedFilm also opens the matching film, so the reference fits the file now shown.
    const QString reference = AlignedFilm();
    QString found;
    // unclear_shown starts as true, so the test fails if the result dialog's callback never runs.
    bool apply_is_default = false, unclear_shown = true;
    krel::test::WhenDialogShows<krel::timing::AlignDialog>([&](krel::timing::AlignDialog* d) {
      d->referenceField()->setText(reference);
      QTest::keyClick(d->referenceField(), Qt::Key_Return);
    });
    // ShowAlign returns once the dialog closes. The poll set up after it still finds the result
    // dialog, because it checks again and again instead of waiting for one event.
    window_->ShowAlign();
    // The search runs once the dialog has closed; what it found comes in a dialog of its own.
    krel::test::WhenDialogShows<krel::timing::AlignResultDialog>([&](krel::timing::AlignResultDialog* r) {
      found = r->foundLabel()->text();
      apply_is_default = r->applyButton()->isDefault();
      unclear_shown = !r->unclearLabel()->isHidden();
      QTest::keyClick(r, Qt::Key_Return);
    });
    window_->job()->Wait();
    QVERIFY(apply_is_default);
    QVERIFY(!unclear_shown);
    QVERIFY2(found.startsWith(QStringLiteral("aligned to reference.srt (SubRip, 40 cues)\noffset -62 frames (-0:00:02.480)")),
             qPrintable(found));
    QVERIFY(found.contains(QStringLiteral("rate 25 fps, from the file's frame-rate line")));
    // Row 1 started at 250, and 250 − 62 = 188, where 62 frames = 2.48 s at 25 fps.
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("188"));
    QCOMPARE(window_->undoStack()->count(), 1);
    QCOMPARE(window_->undoStack()->text(0), QStringLiteral("Align"));
  }

  // Not clearly ahead: both candidates shown, and Enter cancels; only "Apply Anyway" applies.
  void anUnclearMatchIsAppliedOnlyWhenAskedFor() {
    const QString reference = AlignedFilm(true);
    // The same reference is tried twice: first cancelled with Enter, then applied with Apply
    // Anyway.
    for (const bool anyway : {false, true}) {
      krel::test::WhenDialogShows<krel::timing::AlignDialog>([&](krel::timing::AlignDialog* d) {
        d->referenceField()->setText(reference);
        QTest::keyClick(d->referenceField(), Qt::Key_Return);
      });
      window_->ShowAlign();
      QString unclear;
      krel::test::WhenDialogShows<krel::timing::AlignResultDialog>([&](krel::timing::AlignResultDialog* r) {
        unclear = r->unclearLabel()->isHidden() ? QString() : r->unclearLabel()->text();
        QCOMPARE(r->applyButton()->text(), QStringLiteral("Apply &Anyway"));
        QVERIFY(!r->applyButton()->isDefault());
        // The focus is on Cancel, which is why Enter in the first pass cancels instead of
        // applying.
        QCOMPARE(r->focusWidget(), static_cast<QWidget*>(r->cancelButton()));
        if (anyway)
          r->applyButton()->click();
        else
          QTest::keyClick(r, Qt::Key_Return);
      });
      window_->job()->Wait();
      QCOMPARE(unclear, QStringLiteral("no clear match: the best stands 30.5 above chance at -0:00:02.480 (score "
                                      "1.00), the runner-up 25.9 above chance at +0:00:11.880 (score 0.86)"));
      // Only the second pass adds a step, so the count goes 0, then 1.
      QCOMPARE(window_->undoStack()->count(), anyway ? 1 : 0);
    }
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("188"));
  }

  void alignRefusesAReferenceItCannotRead() {
    // Plain text with no cues, which the alignment has to refuse as a reference.
    krel::test::WriteBytes(dir().filePath(QStringLiteral("notes.txt")), "just some words\n");
    krel::test::WhenDialogShows<krel::timing::AlignDialog>([&](krel::timing::AlignDialog* d) {
      d->referenceField()->setText(dir().filePath(QStringLiteral("notes.txt")));
      QTest::keyClick(d->referenceField(), Qt::Key_Return);
    });
    window_->ShowAlign();
    window_->job()->Wait();
    // The refusal comes through the presenter as one message, and the undo stack stays empty.
    QCOMPARE(presenter_->messages.size(), 1);
    QVERIFY2(presenter_->messages[0].startsWith(QStringLiteral("the reference is not a subtitle file that Krel reads")),
             qPrintable(presenter_->messages[0]));
    QCOMPARE(window_->undoStack()->count(), 0);
  }

  // A SubRip file dropped on the window is a reference to align to; a
  // frame-based one is a file to open.
  void aDroppedFileIsOpenedOrAlignedTo() {
    const QString reference = AlignedFilm();
    QString offered;
    krel::test::WhenDialogShows<krel::timing::AlignDialog>([&](krel::timing::AlignDialog* d) {
      offered = d->referenceField()->text();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    // Dropping the .srt only opens the Align dialog with it filled in. QTRY_COMPARE waits because
    // the dialog may show after Drop returns.
    Drop(reference);
    QTRY_COMPARE(offered, reference);

    const QString other = dir().filePath(QStringLiteral("other.sub"));
    krel::test::WriteBytes(other, "{10}{20}other\r\n");
    Drop(other);
    window_->job()->Wait();
    // A dropped frame-numbered file replaces the open film, which is why its single line is in row
    // 0.
    QTRY_COMPARE(window_->FilePath(), other);
    QCOMPARE(Cell(0, LineTableModel::Text), QStringLiteral("other"));
  }

  // "Open with" a SubRip file and no file open: it is kept for Align, and the user told what to open.
  void aFileOfTimesIsKeptForAlign() {
    const QString reference = AlignedFilm();
    // The folder is kept so that reference.srt still exists for the new window.
    CloseWindow(true);
    ShowWindow();
    window_->OpenFile(reference);
    // The SubRip file is not opened: the window has no file path, only the message below.
    QCOMPARE(window_->FilePath(), QString());
    QCOMPARE(presenter_->messages,
             QList<QString>{QStringLiteral("reference.srt holds times, not frame numbers: open the frame-numbered file "
                                           "to fix, then align it to this one with Timing > Align")});
    Open(Film());
    QString offered;
    krel::test::WhenDialogShows<krel::timing::AlignDialog>(
        [&](krel::timing::AlignDialog* d) { offered = d->referenceField()->text(); });
    window_->ShowAlign();
    QCOMPARE(offered, reference);
  }

 private:
  void Select(int first_row, int last_row) {
    // ClearAndSelect | Rows replaces any selection with whole rows first_row to last_row, both
    // included.
    window_->table()->selectionModel()->select(
        QItemSelection(window_->model()->index(first_row, 0), window_->model()->index(last_row, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  void ApplyShift(const QString& offset) {
    // The text is set instead of typed, and the helper does not check whether the shift was
    // accepted.
    krel::test::WhenDialogShows<krel::timing::ShiftDialog>([offset](krel::timing::ShiftDialog* d) {
      d->offsetField()->setText(offset);
      QTest::keyClick(d->offsetField(), Qt::Key_Return);
    });
    window_->ShowShift();
  }

  // A film and a SubRip file of it 2.48 s earlier: 40 cues of 1 to 3.6 s.
  // Evenly spaced lines fit a second offset nearly as well: not a clear match.
  QString AlignedFilm(bool evenly = false) {
    QByteArray film = "{1}{1}25\r\n", srt;
    for (int i = 0; i < 40; ++i) {
      // Line i starts at frame start. Example, i = 1: 250 + 100 + 7 = 357, ending at 357 + 20 + 29
      // = 406. With evenly it is 250 + 90 + 37 = 377, ending at 377 + 25 + 13 = 415.
      const int start = evenly ? 250 + i * 90 + (i * 37) % 50 : 250 + i * 100 + (i * i * 7) % 83;
      const int end = start + (evenly ? 25 + (i * 13) % 50 : 20 + (i * 29) % 70);
      film += "{" + QByteArray::number(start) + "}{" + QByteArray::number(end) + "}line\r\n";
      const auto clock = [](int frame) {
        // Each frame is 40 ms at 25 fps, and shifting back 62 frames is 2.48 s. Example: frame 250
        // is 188 × 40 = 7520 ms, written 00:00:07,520. Every start is at least 250, so ms is never
        // negative.
        const int ms = (frame - 62) * 40;
        return QString::asprintf("00:%02d:%02d,%03d", ms / 60000, ms / 1000 % 60, ms % 1000).toLatin1();
      };
      // A SubRip cue is its number, its time range, its text and a blank line. The text differs
      // from the film's on purpose, so only timing can match.
      srt += QByteArray::number(i + 1) + "\n" + clock(start) + " --> " + clock(end) + "\nautre\n\n";
    }
    Open(film);
    const QString path = dir().filePath(QStringLiteral("reference.srt"));
    krel::test::WriteBytes(path, srt);
    return path;
  }

  void Drop(const QString& path) {
    QMimeData data;
    // The drag carries the file as a local-file URL, the way a file manager would hand it over.
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    // The window must accept the drag-enter before the drop is sent, since a real drag only drops
    // where the enter was accepted.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
  }
};

// QTEST_MAIN creates the application and runs each private slot as a test, calling init before it
// and cleanup after it. The _data slots supply the rows.
QTEST_MAIN(ToolsTest)
#include "tools_test.moc"
