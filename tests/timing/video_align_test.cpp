// Align against a film in the window, where Krel is built with its media
// library: the film's speech read with its progress in the status line's
// bar, Cancel honoured while it is read, and what is applied and saved the
// same as align writes against that film. The films are the media tests'
// (tests/media/make_test_films.sh), made at test time.
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoStack>
#include <QLineEdit>
#include <QLabel>
#include <fstream>
#include <memory>

#include "AlignDialog.h"
#include "AlignResultDialog.h"
#include "krel/align.h"
#include "krel/media/speech.h"
#include "timing_fixture.h"

namespace {

QString FilmPath(const char* name) { return QStringLiteral(KREL_MEDIA_FILMS "/") + QLatin1String(name); }

// The film's subtitles of the truth, "{START}{END}TEXT" at 24000/1001 and no
// frame-rate line, each frame through change.
template <class Change>
QByteArray TruthLines(Change change) {
  std::ifstream in(FilmPath("film.sub").toStdString(), std::ios::binary);
  QByteArray lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t mid = line.find("}{"), close = line.find('}', mid + 2);
    const long start = std::stol(line.substr(1, mid - 1)), end = std::stol(line.substr(mid + 2, close - mid - 2));
    lines += "{" + QByteArray::number(change(start)) + "}{" + QByteArray::number(change(end)) + "}" +
             QByteArray::fromStdString(line.substr(close + 1)) + "\r\n";
  }
  return lines;
}

}  // namespace

class VideoAlignTest : public QObject, protected krel::test::TimingFixture {
  Q_OBJECT

 private slots:
  void init() { ShowWindow(); }
  void cleanup() { CloseWindow(); }

  // Each file aligned to film.mkv (24000/1001) and saved is what align
  // writes against it: the rate from the video when the file states none,
  // and a 25 fps file of the film's times scaled to the video's rate, its
  // frame-rate line rewritten to it.
  void appliesAndSavesWhatAlignWrites_data() {
    QTest::addColumn<QByteArray>("film");
    QTest::addColumn<QString>("rate_told");
    QTest::newRow("two seconds late, no frame-rate line")
        << TruthLines([](long f) { return f + 48; }) << QStringLiteral("rate 23.976 fps, from the video");
    QTest::newRow("a 25 fps file of the same times")
        << "{1}{1}25\r\n" + TruthLines([](long f) { return (f * 25 * 1001 + 12000) / 24000; })
        << QStringLiteral("the new file at the video's 23.976 fps");
  }
  void appliesAndSavesWhatAlignWrites() {
    QFETCH(QByteArray, film);
    QFETCH(QString, rate_told);
    const QString original = Open(film);
    QString found;
    AlignTo(FilmPath("film.mkv"), [&](krel::timing::AlignResultDialog* r) {
      found = r->foundLabel()->text();
      QTest::keyClick(r, Qt::Key_Return);
    });
    // The decoding's progress reaches the bar, up to its end.
    auto* bar = window_->findChild<QProgressBar*>(QStringLiteral("progress"));
    QVERIFY(bar && bar->isVisible());
    int most = 0;
    connect(bar, &QProgressBar::valueChanged, this, [&most](int value) { most = std::max(most, value); });
    QTRY_VERIFY_WITH_TIMEOUT(!window_->job()->Running(), 60000);
    QCOMPARE(most, bar->maximum());
    QVERIFY2(found.startsWith(QStringLiteral("aligned to film.mkv (speech in audio track 0: ")), qPrintable(found));
    QVERIFY2(found.contains(rate_told), qPrintable(found));
    QCOMPARE(window_->undoStack()->count(), 1);

    const QString saved = dir().filePath(QStringLiteral("film.fixed.sub"));
    dialogs_->Confirm(saved);
    window_->SaveAs();
    window_->job()->Wait();

    krel::media::Speech speech = krel::media::ReadSpeech(FilmPath("film.mkv").toStdString());
    krel::AlignRequest request;
    request.ratios = krel::CommonRateRatios();
    request.video_rate = speech.video_rate;
    request.reference = "film.mkv";
    const QString expected = dir().filePath(QStringLiteral("expected.sub"));
    const krel::AlignResult command =
        krel::AlignFrames(original.toStdString(), expected.toStdString(), speech.speech, request);
    QVERIFY2(command.written, command.outcome.reason.c_str());
    QCOMPARE(krel::test::ReadBytes(saved), krel::test::ReadBytes(expected));
  }

  // Cancel while the sound is read: nothing applied, and the status line says so.
  void cancelStopsTheReadingOfTheFilm() {
    Open(TruthLines([](long f) { return f + 48; }));
    // Shared: the poll for a result dialog may outlive this test.
    auto result_shown = std::make_shared<bool>(false);
    AlignTo(FilmPath("film.mkv"), [result_shown](krel::timing::AlignResultDialog*) { *result_shown = true; });
    QVERIFY(window_->job()->Running());
    window_->findChild<QPushButton*>(QStringLiteral("cancelJob"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window_->job()->Running(), 60000);
    QTest::qWait(100);  // a result dialog would have shown by now
    QVERIFY(!*result_shown);
    QCOMPARE(window_->undoStack()->count(), 0);
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("cancelled"));
  }

  // A film without sound is a failure shown with the media library's text.
  void aFilmWithoutSoundIsAFailureInOneLine() {
    Open(TruthLines([](long f) { return f; }));
    AlignTo(FilmPath("silent.mkv"), [](krel::timing::AlignResultDialog*) {});
    QTRY_VERIFY_WITH_TIMEOUT(!window_->job()->Running(), 60000);
    QCOMPARE(window_->undoStack()->count(), 0);
    QCOMPARE(presenter_->errors.size(), 1);
    QVERIFY2(presenter_->errors[0].contains(QStringLiteral("silent.mkv")), qPrintable(presenter_->errors[0]));
  }

  // A film in which no one speaks, and a file named as a film that FFmpeg
  // cannot open: refused in one line that names it, nothing applied.
  void refusesAReferenceThatLooksLikeAFilm_data() {
    QTest::addColumn<QString>("film");     // one of the media tests' films, or empty
    QTest::addColumn<QString>("refusal");  // %1 stands for the path given
    QTest::newRow("no speech") << QStringLiteral("tone.mkv") << QStringLiteral("no speech found in tone.mkv");
    QTest::newRow("not media") << QString()
                               << QStringLiteral("%1 cannot be read as media: Invalid data found when processing input");
  }
  void refusesAReferenceThatLooksLikeAFilm() {
    QFETCH(QString, film);
    QFETCH(QString, refusal);
    QString reference = dir().filePath(QStringLiteral("garbage.mkv"));
    if (film.isEmpty())
      krel::test::WriteBytes(reference, QByteArray(4096, 'U'));
    else
      reference = FilmPath(film.toUtf8().constData());
    Open(TruthLines([](long f) { return f; }));
    AlignTo(reference, [](krel::timing::AlignResultDialog*) {});
    QTRY_VERIFY_WITH_TIMEOUT(!window_->job()->Running(), 60000);
    QCOMPARE(window_->undoStack()->count(), 0);
    QCOMPARE(presenter_->messages, QStringList{refusal.replace(QStringLiteral("%1"), reference)});
  }

 private:
  // Align (Ctrl+L) to the reference; result answers the result dialog.
  template <class Answer>
  void AlignTo(const QString& reference, Answer result) {
    krel::test::WhenDialogShows<krel::timing::AlignDialog>([&](krel::timing::AlignDialog* d) {
      d->referenceField()->setText(reference);
      QTest::keyClick(d->referenceField(), Qt::Key_Return);
    });
    krel::test::WhenDialogShows<krel::timing::AlignResultDialog>(result);
    window_->ShowAlign();
  }
};

QTEST_MAIN(VideoAlignTest)
#include "video_align_test.moc"
