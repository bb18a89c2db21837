// The lines' table on the offscreen platform: every kind of line shown with
// its marks, the times at the file's rate or a chosen one, the text through
// the display encoding with the bytes untouched, changed cells after a fix,
// and a file of 1.8 million lines opened in the window.
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "LineTableModel.h"
#include "krel/subtitle_document.h"
#include "krel/timing_edits.h"
#include "timing_fixture.h"

using krel::timing::LineTableModel;

namespace {

// One line of each kind, with a mark, an overlap and Latin-1 text.
const QByteArray kKinds =
    "\xEF\xBB\xBF{1}{1}25\r\n"
    "{250}{300}Hello|there\r\n"
    "{240}{290}caf\xE9\r\n"
    "{-1}{2}x\r\n"
    "{}{400}no start\r\n"
    "{12}{34\r\n"
    "{500}{99999999999}big\r\n";

}  // namespace

// Each slot gets a fresh folder, document, edits and model from init, and cleanup drops them, so
// no slot sees another's fixes or encoding.
class ModelTest : public QObject, protected krel::test::TimingFixture {
  Q_OBJECT

 private slots:
  // The order matters: the edits are built over the document, and the model is shown both.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir().isValid());
    const QString path = dir().filePath(QStringLiteral("kinds.sub"));
    krel::test::WriteBytes(path, kKinds);
    std::optional<krel::SubtitleDocument> read = krel::SubtitleDocument::Read(path.toStdString());
    QVERIFY(read);
    document_ = std::make_unique<krel::SubtitleDocument>(std::move(*read));
    edits_ = std::make_unique<krel::TimingEdits>(*document_);
    model_ = std::make_unique<LineTableModel>();
    model_->Show(document_.get(), edits_.get());
  }
  // Reset in reverse order, so the model goes before the edits and document it was shown, and the
  // folder goes last.
  void cleanup() {
    model_.reset();
    edits_.reset();
    document_.reset();
    folder_.reset();
  }

  // Row r is line r + 1 of kKinds, with the rate line as row 0. At its rate of 25, frame 250 is
  // 10.000 s and frame 300 is 12.000 s, and the 50 frames between them give 2.000 s.
  void cells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char* name, int r, int c, const QString& shown) { QTest::newRow(name) << r << c << shown; };
    row("number", 0, LineTableModel::Number, QStringLiteral("1"));
    row("rate line's text is its rate", 0, LineTableModel::Text, QStringLiteral("25"));
    row("rate line has no frames", 0, LineTableModel::Start, QString());
    row("rate line marked", 0, LineTableModel::Notes, QStringLiteral("the frame-rate line"));
    row("start", 1, LineTableModel::Start, QStringLiteral("250"));
    row("end", 1, LineTableModel::End, QStringLiteral("300"));
    row("start time at the file's rate", 1, LineTableModel::StartTime, QStringLiteral("0:00:10.000"));
    row("end time", 1, LineTableModel::EndTime, QStringLiteral("0:00:12.000"));
    row("duration", 1, LineTableModel::Duration, QStringLiteral("0:00:02.000"));
    row("text after the frames", 1, LineTableModel::Text, QStringLiteral("Hello|there"));
    row("an ordinary line has no notes", 1, LineTableModel::Notes, QString());
    row("overlap and order", 2, LineTableModel::Notes,
        QStringLiteral("overlaps the line before; starts before the line before"));
    // The lone byte 0xE9 is no UTF-8 character, so the default display gives U+FFFD.
    row("Latin-1 through UTF-8", 2, LineTableModel::Text, QStringLiteral("caf\uFFFD"));
    row("malformed line whole", 3, LineTableModel::Text, QStringLiteral("{-1}{2}x"));
    row("malformed has no frames", 3, LineTableModel::Start, QString());
    row("malformed with its rule", 3, LineTableModel::Notes,
        QStringLiteral("malformed: a byte other than a digit in the first frame group"));
    row("empty group", 4, LineTableModel::Start, QString());
    row("readable end beside it", 4, LineTableModel::End, QStringLiteral("400"));
    row("no duration without a start", 4, LineTableModel::Duration, QString());
    row("unadjustable", 4, LineTableModel::Notes, QStringLiteral("a frame number cannot be adjusted"));
    row("unclosed line whole", 5, LineTableModel::Text, QStringLiteral("{12}{34"));
    row("unclosed marked", 5, LineTableModel::Notes, QStringLiteral("a frame number cannot be adjusted"));
    // The frame is shown as written, though it yields no time.
    row("a number too big as it stands", 6, LineTableModel::End, QStringLiteral("99999999999"));
    row("and no time for it", 6, LineTableModel::EndTime, QString());
  }
  void cells() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, shown);
    // kKinds has seven lines, and the rate line counts as a row.
    QCOMPARE(model_->rowCount(), 7);
    QCOMPARE(model_->columnCount(), int(LineTableModel::ColumnCount));
    QCOMPARE(model_->data(model_->index(row, column)).toString(), shown);
  }

  void malformedRowsAreTinted() {
    // Only the malformed row gets a background and the marked role; the ordinary row 1 has
    // neither.
    const QVariant malformed = model_->data(model_->index(3, LineTableModel::Text), Qt::BackgroundRole);
    QVERIFY(malformed.isValid());
    QVERIFY(!model_->data(model_->index(1, LineTableModel::Text), Qt::BackgroundRole).isValid());
    QVERIFY(model_->data(model_->index(3, LineTableModel::Text), LineTableModel::kMarkedRole).toBool());
    QVERIFY(!model_->data(model_->index(1, LineTableModel::Text), LineTableModel::kMarkedRole).toBool());
  }

  void encodingChangesTheDisplayOnly() {
    model_->SetEncoding(QStringLiteral("windows-1252"));
    QCOMPARE(model_->Encoding(), QStringLiteral("windows-1252"));
    QCOMPARE(model_->data(model_->index(2, LineTableModel::Text)).toString(), QStringLiteral("caf\u00E9"));
    QCOMPARE(document_->Parts(3).text, std::string_view("caf\xE9"));
    // A name the system cannot decode falls back to UTF-8.
    model_->SetEncoding(QStringLiteral("no-such-encoding"));
    QCOMPARE(model_->Encoding(), QStringLiteral("UTF-8"));
  }

  void changedCellsAreMarkedWithWhatTheyWere() {
    krel::TimingStep step;
    step.selection.lines = krel::NumberRange{2, 2};
    step.mapping = krel::FrameMapping::Offset(10);
    QVERIFY(edits_->Apply(step).refusal.empty());
    // The model shows the edits only after Refresh.
    model_->Refresh();
    const auto changed = [this](int row, int column) {
      return model_->data(model_->index(row, column), LineTableModel::kChangedRole).toBool();
    };
    QCOMPARE(model_->data(model_->index(1, LineTableModel::Start)).toString(), QStringLiteral("260"));
    QVERIFY(changed(1, LineTableModel::Start));
    QVERIFY(changed(1, LineTableModel::EndTime));
    QVERIFY(!changed(1, LineTableModel::Duration));  // both ends moved alike
    QVERIFY(!changed(1, LineTableModel::Text));
    QVERIFY(!changed(2, LineTableModel::Start));
    QCOMPARE(model_->data(model_->index(1, LineTableModel::Start), Qt::ToolTipRole).toString(), QStringLiteral("was 250"));
    // Line 3 starts before line 2 still, and before its new end.
    QCOMPARE(model_->data(model_->index(2, LineTableModel::Notes)).toString(),
             QStringLiteral("overlaps the line before; starts before the line before"));
  }

  // The file has no rate line, so no time is shown until a rate is chosen. At 24000/1001, frame
  // 250 is 250 × 1001 / 24000 = 10.427 s.
  void timesNeedARate() {
    const QString path = dir().filePath(QStringLiteral("no-rate.sub"));
    krel::test::WriteBytes(path, "{250}{300}a\r\n");
    std::optional<krel::SubtitleDocument> read = krel::SubtitleDocument::Read(path.toStdString());
    const krel::TimingEdits edits(*read);
    LineTableModel model;
    model.Show(&*read, &edits);
    QCOMPARE(model.data(model.index(0, LineTableModel::StartTime)).toString(), QString());
    model.SetChosenRate(krel::Rate{24000, 1001});
    QCOMPARE(model.data(model.index(0, LineTableModel::StartTime)).toString(), QStringLiteral("0:00:10.427"));
    // Leaves the model showing no document.
    model.Show(nullptr, nullptr);
  }

  // 1.8 million lines, about 100 MB: the window opens it, shows its first
  // and last lines, and scrolls to the end. Its speed and memory are
  // measured in bench/, not here.
  void aFileOfMillionsOfLinesOpens() {
    ShowWindow();
    QByteArray film = "{1}{1}25\r\n";
    // Reserves 100 MiB up front so the 1.8 million appends do not keep reallocating.
    film.reserve(100 << 20);
    for (int i = 0; i < 1800000; ++i)
      film += "{" + QByteArray::number(i * 40) + "}{" + QByteArray::number(i * 40 + 30) +
              "}A line of film dialogue|and its second row\r\n";
    Open(film, QStringLiteral("big.sub"));
    // 1,800,000 lines plus the rate line.
    QCOMPARE(window_->model()->rowCount(), 1800001);
    QCOMPARE(Cell(1, LineTableModel::Start), QStringLiteral("0"));
    QCOMPARE(Cell(1800000, LineTableModel::End), QString::number(1799999 * 40 + 30));
    // The last line's end is 1799999 × 40 + 30 = 71999990 frames, which is 2879999.6 s at 25, or
    // 799:59:59.600. Hours are not wrapped at 24.
    QCOMPARE(Cell(1800000, LineTableModel::EndTime), QStringLiteral("799:59:59.600"));
    window_->table()->scrollToBottom();
    // Lets the view lay out and move the scroll bar before it is checked.
    QApplication::processEvents();
    QCOMPARE(window_->table()->verticalScrollBar()->value(), window_->table()->verticalScrollBar()->maximum());
    // rowAt counts from 0, so the row just above the viewport's bottom edge, plus one, must equal
    // the row count.
    QCOMPARE(window_->table()->rowAt(window_->table()->viewport()->height() - 2) + 1, 1800001);
    CloseWindow(true);
  }

 private:
  // Owned here, and made again by init for each slot.
  std::unique_ptr<krel::SubtitleDocument> document_;
  std::unique_ptr<krel::TimingEdits> edits_;
  std::unique_ptr<LineTableModel> model_;
};

QTEST_MAIN(ModelTest)
#include "model_test.moc"
