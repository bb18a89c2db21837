// The main window of Krel Timing: its actions, the table, the tools' flow
// and the jobs.
#include "TimingWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

#include "About.h"
#include "AlignDialog.h"
#include "AlignReference.h"
#include "AlignResultDialog.h"
#include "AppliedTool.h"
#include "BackgroundJob.h"
#include "Bytes.h"
#include "Encodings.h"
#include "FailureHandler.h"
#include "FileDialog.h"
#include "FrameRateDialog.h"
#include "LineTableModel.h"
#include "Presentation.h"
#include "Question.h"
#include "ShiftDialog.h"
#include "SyncDialog.h"
#include "TidyDialog.h"
#include "krel/align.h"
#include "krel/file_kind.h"
#include "krel/messages.h"
#include "krel/retime.h"
#include "krel/subtitle_document.h"
#include "krel/timing_edits.h"

namespace krel::timing {
namespace {

// One filter serves both dialogs: subtitle files with either extension, or all files.
constexpr const char* kSubtitleFilter = "Subtitle files|*.sub;*.txt|All files|*.*";
// A first size that shows a screenful of lines with their text.
constexpr int kFirstWidth = 980, kFirstHeight = 640;
// How many lines are shown while the rest of a file is read: a screenful
// many times over, and read in a few milliseconds.
constexpr std::int64_t kFirstLines = 20000;
// What the times rate field shows when the file has no frame-rate line and
// no rate is chosen.
constexpr const char* kNoRate = "none";

// The last part of the path, so "/a/b/film.sub" gives "film.sub". Messages and titles name files
// by it.
QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// The first line of a core message, for the status line.
QString FirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// What align found, for the result dialog and the status line.
struct AlignFound {
  // Non-empty when reading the reference, choosing the rates or the search stopped short. The
  // result callback checks it before reading alignment.
  std::string refusal;
  // Set by AlignLines; when that comes back empty, refusal is set from NothingToAlignReason.
  std::optional<Alignment> alignment;
  // The rates the search used, also used to build the note and the applied step.
  AlignRates rates;
  // The reference as it was read, described for the note.
  std::string reference;
};

}  // namespace

TimingWindow::TimingWindow(QWidget* parent)
    : QMainWindow(parent),
      model_(new LineTableModel(this)),
      undo_(new QUndoStack(this)),
      job_(new BackgroundJob(this)),
      open_dialog_(new krel::ui::FileDialog(this, krel::ui::FileDialogKind::Open, QStringLiteral("Open Subtitle File"),
                                            QString::fromLatin1(kSubtitleFilter), QString())),
      save_dialog_(new krel::ui::FileDialog(this, krel::ui::FileDialogKind::Save,
                                            QStringLiteral("Save Timing-Fixed Subtitle File"),
                                            QString::fromLatin1(kSubtitleFilter), QStringLiteral("sub"))) {
  setObjectName(QStringLiteral("timingWindow"));
  krel::ui::SetApplicationTitle(QString::fromUtf8(kTimingWindowName));
  setAcceptDrops(true);
  // The order matters. The menus add the actions made here, and UpdateHeader and UpdateActions
  // below use the summary, the rate box and the recent menu made by the following steps.
  CreateActions();
  CreateMenus();
  CreateCentre();
  CreateStatusLine();
  // Clean means the undo stack stands where the file was last saved. The window's modified mark
  // follows it, shown through the "[*]" that UpdateTitle puts in the title.
  connect(undo_, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
  // Undo and Redo are enabled from the stack's state, so each change to that state updates them.
  connect(undo_, &QUndoStack::canUndoChanged, this, [this] { UpdateActions(); });
  connect(undo_, &QUndoStack::canRedoChanged, this, [this] { UpdateActions(); });
  // With no remembered geometry, as on a first run, or with data that does not restore, the window
  // takes the first size.
  if (!restoreGeometry(settings_.Geometry())) resize(kFirstWidth, kFirstHeight);
  const QString folder = settings_.LastFolder(Folder::Open);
  // The open dialog starts in the folder of the last file opened; SetLastFolder stores folders
  // only.
  if (!folder.isEmpty()) open_dialog_->SetFileName(folder + QLatin1Char('/'));
  UpdateTitle();
  UpdateHeader();
  UpdateActions();
}

TimingWindow::~TimingWindow() {
  // The job is abandoned before any member goes, because its work and callbacks capture this
  // window.
  job_->Abandon();
  // The children go after this part of the window: what they tell as they go must not reach it.
  for (QObject* sender : std::initializer_list<QObject*>{undo_, job_, table_->selectionModel(), times_rate_, encoding_})
    sender->disconnect(this);
  // Members such as document_ and edits_ are destroyed after this body but before QObject deletes
  // the children, model_ and table_ among them. The model is emptied first so it never points into
  // freed edits.
  model_->Show(nullptr, nullptr);
}

// Every action's handler runs through Guarded, as do the queued first-lines call, the recent
// entries and the drop below. The handler is moved into the connection's lambda, which the action
// keeps.
QAction* TimingWindow::NewAction(const char* name, const QString& text, const QKeySequence& keys,
                                 std::function<void()> handler) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  connect(action, &QAction::triggered, this,
          [handler = std::move(handler)] { krel::ui::Guarded([&handler] { handler(); }); });
  return action;
}

void TimingWindow::CreateActions() {
  open_ = NewAction("actionOpen", QStringLiteral("&Open\u2026"), QKeySequence(QStringLiteral("Ctrl+O")),
                    [this] { ChooseAndOpen(); });
  save_as_ = NewAction("actionSaveAs", QStringLiteral("Save &As\u2026"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                       [this] { SaveAs(); });
  quit_ = NewAction("actionQuit", QStringLiteral("&Quit"), QKeySequence(QStringLiteral("Ctrl+Q")), [this] { close(); });
  undo_action_ =
      NewAction("actionUndo", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [this] { undo_->undo(); });
  // Ctrl+Y is two-point sync here, so Redo keeps to Ctrl+Shift+Z on every desktop.
  redo_action_ = NewAction("actionRedo", QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                           [this] { undo_->redo(); });
  shift_ = NewAction("actionShift", QStringLiteral("&Shift\u2026"), QKeySequence(QStringLiteral("Ctrl+T")),
                     [this] { ShowShift(); });
  frame_rate_ = NewAction("actionFrameRate", QStringLiteral("&Frame Rate\u2026"), QKeySequence(QStringLiteral("Ctrl+R")),
                          [this] { ShowFrameRate(); });
  sync_ = NewAction("actionSync", QStringLiteral("Two-Point S&ync\u2026"), QKeySequence(QStringLiteral("Ctrl+Y")),
                    [this] { ShowSync(); });
  align_ = NewAction("actionAlign", QStringLiteral("&Align\u2026"), QKeySequence(QStringLiteral("Ctrl+L")),
                     [this] { ShowAlign(); });
  tidy_ = NewAction("actionTidy", QStringLiteral("T&idy\u2026"), QKeySequence(), [this] { ShowTidy(); });
  about_ = NewAction("actionAbout", QStringLiteral("&About Krel Timing"), QKeySequence(), [this] { About(); });
}

void TimingWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(open_);
  recent_menu_ = file->addMenu(QStringLiteral("Open &Recent"));
  recent_menu_->setObjectName(QStringLiteral("menuRecent"));
  file->addAction(save_as_);
  file->addSeparator();
  file->addAction(quit_);
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->addAction(undo_action_);
  edit->addAction(redo_action_);
  QMenu* timing = menuBar()->addMenu(QStringLiteral("&Timing"));
  timing->setObjectName(QStringLiteral("menuTiming"));
  QToolBar* tools = addToolBar(QStringLiteral("Timing"));
  tools->setObjectName(QStringLiteral("toolBar"));
  tools->setAccessibleName(QStringLiteral("Timing tools"));
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tools->setMovable(false);
  tools->addAction(open_);
  tools->addAction(save_as_);
  tools->addSeparator();
  tools->addAction(undo_action_);
  tools->addAction(redo_action_);
  tools->addSeparator();
  // The same actions sit in the Timing menu and on the toolbar, so enabling one in UpdateActions
  // covers both.
  for (QAction* action : {shift_, frame_rate_, sync_, align_, tidy_}) {
    timing->addAction(action);
    tools->addAction(action);
  }
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(about_);
  // The recent menu is filled last, from the settings, once recent_menu_ exists.
  UpdateRecentMenu();
}

void TimingWindow::CreateCentre() {
  auto* centre = new QWidget(this);
  centre->setObjectName(QStringLiteral("centre"));
  summary_ = new QLabel(centre);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setTextFormat(Qt::PlainText);
  summary_->setAccessibleName(QStringLiteral("What the file holds"));
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  times_rate_ = new QComboBox(centre);
  times_rate_->setObjectName(QStringLiteral("timesRate"));
  times_rate_->setAccessibleName(QStringLiteral("Frame rate of the times shown"));
  auto* times_label = new QLabel(QStringLiteral("Ti&mes at:"), centre);
  times_label->setBuddy(times_rate_);
  // The box also changes while UpdateHeader refills it, but signals are blocked then. A disabled
  // box shows the file's frame-rate line, whose rate must never become the chosen one, so its
  // changes are ignored.
  connect(times_rate_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!times_rate_->isEnabled()) return;
    model_->SetChosenRate(ParseRate(text.toStdString()));
  });

  encoding_ = new QComboBox(centre);
  encoding_->setObjectName(QStringLiteral("encoding"));
  encoding_->setAccessibleName(QStringLiteral("Text encoding shown"));
  encoding_->addItems(DisplayEncodings());
  const QString remembered = settings_.Encoding();
  // A remembered name that is no longer offered is ignored, and the first encoding stays.
  if (encoding_->findText(remembered) >= 0) encoding_->setCurrentText(remembered);
  // The model gets the starting encoding here, because setting the current text before the
  // connection below cannot reach it.
  model_->SetEncoding(encoding_->currentText());
  auto* encoding_label = new QLabel(QStringLiteral("Te&xt encoding:"), centre);
  encoding_label->setBuddy(encoding_);
  connect(encoding_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    model_->SetEncoding(name);
    // Each new choice is remembered at once, not only at close.
    settings_.SetEncoding(name);
  });

  table_ = new QTableView(centre);
  table_->setObjectName(QStringLiteral("lines"));
  table_->setAccessibleName(QStringLiteral("Subtitle lines"));
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One range of lines, as --lines FIRST-LAST takes them.
  table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table_->setWordWrap(false);
  table_->setAlternatingRowColors(true);
  table_->verticalHeader()->hide();
  // Every row as high as the font: the view never asks a row for its size.
  const QFontMetrics metrics = table_->fontMetrics();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A row is one and a half font heights, so a 16-pixel font gives 24-pixel rows.
  table_->verticalHeader()->setDefaultSectionSize(metrics.height() + metrics.height() / 2);
  QHeaderView* columns = table_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  const auto width = [&metrics](const char* sample) {
    // The sample's width plus two average characters of margin.
    return metrics.horizontalAdvance(QString::fromLatin1(sample)) + metrics.averageCharWidth() * 2;
  };
  // Frame and line numbers are sized for seven digits and times for one hour digit. Notes, the
  // last column, stretches over whatever width is left.
  columns->resizeSection(LineTableModel::Number, width("0000000"));
  columns->resizeSection(LineTableModel::Start, width("0000000"));
  columns->resizeSection(LineTableModel::End, width("0000000"));
  columns->resizeSection(LineTableModel::StartTime, width("0:00:00.000"));
  columns->resizeSection(LineTableModel::EndTime, width("0:00:00.000"));
  columns->resizeSection(LineTableModel::Duration, width("0:00:00.000"));
  columns->resizeSection(LineTableModel::Text, width("A subtitle of some length | and its second row"));
  columns->setStretchLastSection(true);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });

  auto* header = new QHBoxLayout;
  header->addWidget(summary_, 1);
  header->addWidget(times_label);
  header->addWidget(times_rate_);
  header->addSpacing(metrics.averageCharWidth() * 2);
  header->addWidget(encoding_label);
  header->addWidget(encoding_);
  auto* layout = new QVBoxLayout(centre);
  layout->addLayout(header);
  layout->addWidget(table_, 1);
  setCentralWidget(centre);
  QWidget::setTabOrder(table_, times_rate_);
  QWidget::setTabOrder(times_rate_, encoding_);
}

void TimingWindow::CreateStatusLine() {
  statusBar()->setObjectName(QStringLiteral("statusLine"));
  job_label_ = new QLabel(this);
  job_label_->setObjectName(QStringLiteral("jobLabel"));
  job_bar_ = new QProgressBar(this);
  job_bar_->setObjectName(QStringLiteral("progress"));
  // Progress is counted in permille, so 250 fills a quarter of the bar.
  job_bar_->setRange(0, 1000);
  job_bar_->setTextVisible(false);
  job_bar_->setAccessibleName(QStringLiteral("Progress"));
  job_bar_->setMaximumWidth(job_bar_->fontMetrics().averageCharWidth() * 30);
  job_cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  job_cancel_->setObjectName(QStringLiteral("cancelJob"));
  job_cancel_->setAccessibleName(QStringLiteral("Cancel the running work"));
  statusBar()->addPermanentWidget(job_label_);
  statusBar()->addPermanentWidget(job_bar_);
  statusBar()->addPermanentWidget(job_cancel_);
  for (QWidget* part : {static_cast<QWidget*>(job_label_), static_cast<QWidget*>(job_bar_),
                        static_cast<QWidget*>(job_cancel_)})
    part->hide();
  // Esc cancels only while a job runs: StartJob enables the shortcut, and the finished handler
  // disables it again.
  cancel_key_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancel_key_->setEnabled(false);
  connect(cancel_key_, &QShortcut::activated, job_, &BackgroundJob::Cancel);
  connect(job_cancel_, &QPushButton::clicked, job_, &BackgroundJob::Cancel);
  // Work that tells no progress (the aligner's search) shows a busy bar instead.
  connect(job_, &BackgroundJob::progressed, job_bar_, [this](int permille) {
    // A range of 0 to 0 makes the bar a busy indicator, and any non-zero permille brings the full
    // range back. A report of 0 therefore also shows busy.
    job_bar_->setRange(0, permille == 0 ? 0 : 1000);
    job_bar_->setValue(permille);
  });
  // When a job ends, its status parts are hidden, Esc is released and the actions are enabled
  // again.
  connect(job_, &BackgroundJob::finished, this, [this] {
    for (QWidget* part : {static_cast<QWidget*>(job_label_), static_cast<QWidget*>(job_bar_),
                          static_cast<QWidget*>(job_cancel_)})
      part->hide();
    cancel_key_->setEnabled(false);
    UpdateActions();
  });
}

// The status parts show before the job starts. UpdateActions runs after Start so that Running()
// counts the new job, and the actions that need an idle window turn off.
void TimingWindow::StartJob(const QString& label, std::function<void(JobControl&)> work,
                            std::function<void(std::exception_ptr, bool)> done) {
  job_label_->setText(label);
  job_bar_->setValue(0);
  for (QWidget* part : {static_cast<QWidget*>(job_label_), static_cast<QWidget*>(job_bar_),
                        static_cast<QWidget*>(job_cancel_)})
    part->show();
  cancel_key_->setEnabled(true);
  job_->Start(std::move(work), std::move(done));
  UpdateActions();
}

void TimingWindow::ChooseAndOpen() {
  // Execute returns false when the dialog is cancelled, and then nothing opens.
  if (!open_dialog_->Execute(this)) return;
  OpenFile(open_dialog_->fileName());
}

void TimingWindow::OpenFile(const QString& path) {
  // A drop can still arrive while a job runs; it gets a beep instead.
  if (job_->Running()) return krel::ui::SoundBeep();
  // A file of times (SubRip, WebVTT, ASS/SSA) or a video is not fixed here
  // but aligned to: "Open with" and a drop on the window take it so. Its
  // first bytes tell which at once; a file that cannot be read is read all
  // the same, to be reported as any other.
  switch (ClassifyFile(krel::ui::ToBytes(path)).kind) {
    case FileKind::TimedSubtitles: return OpenReference(path);
    case FileKind::MaybeMedia:
      // Where ReadsVideo is false, a possible media file is read as a subtitle document like any
      // other.
      if (ReadsVideo()) return OpenMaybeVideo(path);
      break;
    case FileKind::FrameBased:
    case FileKind::Unreadable: break;
  }
  // Unsaved edits are offered for saving before another document replaces them; a cancel keeps the
  // current file.
  WhenSaved([this, path] { ReadDocument(path); });
}

void TimingWindow::OpenMaybeVideo(const QString& path) {
  // The work sets the flag on the job's thread and the done callback reads it. The shared pointer
  // keeps the flag alive for both.
  auto video = std::make_shared<bool>(false);
  StartJob(
      FromCore(ReadingText(krel::ui::ToBytes(FileName(path)))),
      [video, bytes = krel::ui::ToBytes(path)](JobControl&) { *video = IsVideoReference(bytes); },
      [this, video, path](std::exception_ptr failure, bool cancelled) {
        // A failure is passed on rather than taken to mean "not a video".
        if (failure) std::rethrow_exception(failure);
        if (cancelled) return statusBar()->showMessage(FromCore(kCancelledReason));
        // A file found not to be a video is read as a subtitle document, after the same offer to
        // save.
        if (*video) return OpenReference(path);
        WhenSaved([this, path] { ReadDocument(path); });
      });
}

void TimingWindow::OpenReference(const QString& path) {
  // With a document open, a timed file becomes the reference of an Align dialog. With none open,
  // it is remembered so a later Align offers it, and a box shows the message for a timed file.
  if (edits_) return ShowAlign(path);
  last_reference_ = path;
  krel::ui::ShowMessageBox(FromCore(TimedFileText(krel::ui::ToBytes(FileName(path)))));
}

void TimingWindow::ReadDocument(const QString& path) {
  auto read = std::make_shared<std::optional<SubtitleDocument>>();
  const std::string bytes = krel::ui::ToBytes(path);
  // Each read gets a new number, so first lines queued by an earlier read are dropped if they
  // arrive late.
  const std::uint64_t reading = ++readings_;
  StartJob(
      FromCore(ReadingText(krel::ui::ToBytes(FileName(path)))),
      [this, read, bytes, path, reading](JobControl& control) {
        // The first lines at once, while the rest is read: a big file shows them in a moment.
        std::optional<SubtitleDocument> first = SubtitleDocument::Read(bytes, {}, kFirstLines);
        if (first && first->Complete()) {
          *read = std::move(first);
          return;
        }
        auto shown = std::make_shared<SubtitleDocument>(std::move(*first));
        // The partial document reaches the window's thread by a call queued on job_, while this
        // thread reads the whole file again with progress. The shared pointer keeps those lines
        // alive until they are shown or dropped.
        QMetaObject::invokeMethod(
            job_, [this, shown, path, reading] { krel::ui::Guarded([&] { ShowFirstLines(path, shown, reading); }); },
            Qt::QueuedConnection);
        *read = SubtitleDocument::Read(bytes, [&control](std::uint64_t done, std::uint64_t total) {
          return control.Continue(done, total);
        });
      },
      [this, read, path](std::exception_ptr failure, bool) {
        // On a failure or when no document came back, the document open before the read is shown
        // again and the first lines are dropped.
        if (failure || !*read) ShowDocument();  // what was open before stays
        if (failure) std::rethrow_exception(failure);
        if (!*read) return statusBar()->showMessage(FromCore(kCancelledReason));
        Install(path, std::make_unique<SubtitleDocument>(std::move(**read)));
      });
}

void TimingWindow::ShowFirstLines(const QString& path, std::shared_ptr<const SubtitleDocument> first,
                                  std::uint64_t reading) {
  // The first lines are shown only while this read's job runs. With readings_ at 3, a call
  // carrying 2 belongs to an older read and is dropped.
  if (!job_->Running() || reading != readings_) return;  // the whole file, or another, came first
  first_lines_ = std::move(first);
  // The first lines get edits of their own so the model can show frames; ShowDocument drops both.
  first_edits_ = std::make_unique<TimingEdits>(*first_lines_);
  model_->Show(first_lines_.get(), first_edits_.get());
  // The header says reading goes on, instead of summarising only part of the file.
  summary_->setText(FromCore(ReadingText(krel::ui::ToBytes(FileName(path)))));
  setWindowTitle(FromCore(TimingWindowTitle(krel::ui::ToBytes(FileName(path)))));
}

void TimingWindow::ShowDocument() {
  model_->Show(document_.get(), edits_.get());
  first_edits_.reset();
  first_lines_.reset();
  UpdateTitle();
  UpdateHeader();
}

void TimingWindow::Install(const QString& path, std::unique_ptr<SubtitleDocument> document) {
  // Where the first lines were shown, the user may have moved already: that stays.
  const bool first_shown = first_lines_ != nullptr;
  // Taken before the model empties: rowAt(0) is the topmost visible row, and the current row is -1
  // when there is none.
  const int top = table_->rowAt(0), current = table_->currentIndex().row();
  // The model lets go of the old document before it is freed. The undo stack is cleared before the
  // edits its commands were given are reset.
  model_->Show(nullptr, nullptr);
  undo_->clear();
  edits_.reset();
  document_ = std::move(document);
  edits_ = std::make_unique<TimingEdits>(*document_);
  // Stored as an absolute path, so the recent list, the folder setting and the save name all start
  // from the same full path.
  path_ = QFileInfo(path).absoluteFilePath();
  ShowDocument();
  settings_.AddRecentFile(path_);
  settings_.SetLastFolder(Folder::Open, path_);
  // The save dialog starts at the suggested name beside the file just opened.
  save_dialog_->SetFileName(SuggestedSaveName());
  UpdateRecentMenu();
  UpdateActions();
  statusBar()->showMessage(FromCore(LinesText(document_->Lines())));
  table_->setFocus(Qt::OtherFocusReason);
  if (model_->rowCount() == 0) return;
  // The current row from the first lines is kept only if it is past row 0. A current row of 5
  // stays, while -1 or 0 give row 0.
  table_->setCurrentIndex(model_->index(first_shown && current > 0 ? current : 0, 0));
  if (first_shown && top > 0) table_->scrollTo(model_->index(top, 0), QAbstractItemView::PositionAtTop);
}

// ".fixed" goes before the last suffix: "/a/film.sub" gives "/a/film.fixed.sub", "/a/ep.1.sub"
// gives "/a/ep.1.fixed.sub" and "/a/notes" gives "/a/notes.fixed". The result is empty while no
// file is open.
QString TimingWindow::SuggestedSaveName() const {
  if (path_.isEmpty()) return {};
  const QFileInfo original(path_);
  const QString suffix = original.suffix();
  const QString base = suffix.isEmpty() ? original.fileName() : original.completeBaseName();
  return original.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".fixed") +
         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

Answer TimingWindow::AskToSave() {
  // Offers Yes, No and Cancel, and the question names the open file.
  return Ask(this, FromCore(UnsavedQuestion(krel::ui::ToBytes(FileName(path_)))), true);
}

// With a clean stack, then runs at once. Yes keeps then in after_save_, which StartSave runs only
// once the save has gone through. A cancelled save dialog, a declined replace, or a refused or
// failed save drops it. No runs it without saving, and Cancel drops it.
void TimingWindow::WhenSaved(std::function<void()> then) {
  if (undo_->isClean()) return then();
  switch (AskToSave()) {
    case Answer::Yes:
      after_save_ = std::move(then);
      SaveAs();
      return;
    case Answer::No: return then();
    case Answer::Cancel: return;
  }
}

void TimingWindow::SaveAs() {
  // Every early return clears after_save_, so a waiting continuation never outlives the save it
  // waited for.
  if (!edits_ || job_->Running()) {
    after_save_ = {};
    return krel::ui::SoundBeep();
  }
  if (!save_dialog_->Execute(this)) {
    after_save_ = {};
    return;
  }
  StartSave(save_dialog_->fileName());
}

void TimingWindow::StartSave(const QString& path) {
  // The original itself is not asked about: the save refuses it, as the commands do.
  const QFileInfo target(path);
  // Compared by canonical path, so a link to the open file, or another spelling of its path,
  // counts as the original. A path that does not exist has no canonical path, which is why the
  // exists check comes first.
  const bool original = target.exists() && target.canonicalFilePath() == QFileInfo(path_).canonicalFilePath();
  // Only another existing file is asked about, and a No leaves everything as it was.
  if (target.exists() && !original && Ask(this, FromCore(ReplaceQuestion(krel::ui::ToBytes(path))), false) != Answer::Yes) {
    after_save_ = {};
    return;
  }
  // The job works from copies taken now: the steps, the checks and both paths. The outcome is
  // shared with the done callback.
  auto outcome = std::make_shared<Outcome>();
  const std::string original_path = krel::ui::ToBytes(path_), new_path = krel::ui::ToBytes(path);
  std::vector<TimingStep> steps = edits_->Steps();
  const SaveChecks checks = edits_->Checks();
  StartJob(
      FromCore(SavingText(krel::ui::ToBytes(FileName(path)))),
      [outcome, original_path, new_path, steps = std::move(steps), checks](JobControl& control) mutable {
        // Progress is attached to a copy, because control lives only while the work runs.
        SaveChecks told = checks;
        told.progress = [&control](std::uint64_t done, std::uint64_t total) { return control.Continue(done, total); };
        *outcome = SaveRetimed(original_path, new_path, std::move(steps), told);
      },
      [this, outcome](std::exception_ptr failure, bool) {
        // Taken out first, so after_save_ is empty whatever path follows, and then runs only after
        // a save that went through.
        std::function<void()> then = std::exchange(after_save_, {});
        if (failure) std::rethrow_exception(failure);
        if (outcome->refused()) {
          // A cancel is told on the status line only; any other refusal gets a box.
          if (outcome->reason == kCancelledReason) return statusBar()->showMessage(FromCore(kCancelledReason));
          return krel::ui::ShowMessageBox(FromCore(outcome->reason));
        }
        // The saved point moves here, which clears the modified mark.
        undo_->setClean();
        const QString message = FromCore(outcome->message);
        statusBar()->showMessage(FirstLine(message));
        // Malformed lines were left out: that is worth a box, as the commands' message says so.
        if (message.contains(QLatin1Char('\n'))) krel::ui::ShowMessageBox(message);
        if (then) then();
      });
}

std::optional<LineRange> TimingWindow::SelectedLines() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  const auto [low, high] = std::minmax_element(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
    return a.row() < b.row();
  });
  return LineRange{low->row() + 1, high->row() + 1};
}

// Needs an open document: every caller returns with a beep while edits_ is null. apply carries the
// tool's name for the undo entry and the status line.
ToolContext TimingWindow::Context(const QString& tool) {
  ToolContext context;
  context.edits = edits_.get();
  context.lines = document_->Lines();
  context.selected = SelectedLines();
  context.rate = model_->TimesRate();
  context.apply = [this, tool](TimingStep step, const std::string& note) { return ApplyStep(tool, std::move(step), note); };
  return context;
}

// A refusal from the edits is returned and nothing is pushed. An applied step gets an undo entry
// and a status message, and the empty string tells the caller it went through.
std::string TimingWindow::ApplyStep(const QString& tool, TimingStep step, const std::string& note) {
  const TimingEdits::Applied applied = edits_->Apply(step);
  if (!applied.refusal.empty()) return applied.refusal;
  // Undo and redo of this entry also report through Changed.
  undo_->push(new AppliedTool(tool, std::move(step), *edits_, [this](const QString& status) { Changed(status); }));
  Changed(FromCore(AppliedStepMessage(tool.toStdString(), applied.changed, applied.counts, note)));
  return {};
}

// Runs after each applied step and after undo and redo. The table redraws its frames, the header
// recounts overlaps and order, and the status line tells what happened.
void TimingWindow::Changed(const QString& status) {
  model_->Refresh();
  UpdateHeader();
  statusBar()->showMessage(status);
}

void TimingWindow::ShowShift() {
  // Each tool beeps without an open document. Each dialog runs modally and applies its step
  // through its context's apply.
  if (!edits_) return krel::ui::SoundBeep();
  ShiftDialog dialog(this, Context(QStringLiteral("Shift")));
  dialog.exec();
}

void TimingWindow::ShowFrameRate() {
  if (!edits_) return krel::ui::SoundBeep();
  FrameRateDialog dialog(this, Context(QStringLiteral("Frame rate")));
  dialog.exec();
}

void TimingWindow::ShowSync() {
  if (!edits_) return krel::ui::SoundBeep();
  SyncDialog dialog(this, Context(QStringLiteral("Two-point sync")));
  dialog.exec();
}

void TimingWindow::ShowTidy() {
  if (!edits_) return krel::ui::SoundBeep();
  TidyDialog dialog(this, Context(QStringLiteral("Tidy")));
  dialog.exec();
}

void TimingWindow::ShowAlign(const QString& reference) {
  // Only one job runs at a time, so Align beeps while another runs.
  if (!edits_ || job_->Running()) return krel::ui::SoundBeep();
  QString folder = settings_.LastFolder(Folder::Reference);
  // With no remembered reference folder, the dialog starts in the open file's folder.
  if (folder.isEmpty()) folder = QFileInfo(path_).absolutePath();
  // A reference passed in, from a timed file that was opened or dropped, is offered before the
  // last one used.
  AlignDialog dialog(this, reference.isEmpty() ? last_reference_ : reference, folder);
  if (dialog.exec() != QDialog::Accepted) return;
  const AlignChoice choice = dialog.Choice();
  last_reference_ = choice.reference;
  settings_.SetLastFolder(Folder::Reference, choice.reference);

  // What the search works on is taken now, on this thread: the lines as they stand.
  auto found = std::make_shared<AlignFound>();
  std::vector<AlignLine> lines = edits_->AlignableLines();
  const std::int64_t count = document_->Lines();
  const std::optional<RateReading> rate_line = edits_->RateLineReading();
  const std::string rate_text = edits_->RateText().value_or(std::string());
  const std::optional<Rate> chosen = model_->TimesRate();
  const std::string reference_path = krel::ui::ToBytes(choice.reference);
  StartJob(
      FromCore(AligningText(krel::ui::ToBytes(FileName(choice.reference)))),
      [found, lines = std::move(lines), count, rate_line, rate_text, chosen, reference_path,
       choice](JobControl& control) {
        const AlignReference read = ReadAlignReference(reference_path, chosen, control);
        // Each refusal ends the work early, and the done callback shows it in a box.
        if (!read.refusal.empty()) {
          found->refusal = read.refusal;
          return;
        }
        // The rates as krel-cli align takes them, the rate chosen for the times standing for --fps.
        found->rates = ChooseAlignRates(rate_line, rate_text, chosen, OriginalRateSource::Chosen, read.video_rate,
                                        kAlignNeedsChosenRateReason);
        if (!found->rates.refusal.empty()) {
          found->refusal = found->rates.refusal;
          return;
        }
        const AlignOptions options = AlignOptionsFor(
            found->rates, choice.rate_changes ? CommonRateRatios() : std::vector<RateRatio>{}, choice.max_offset_ms,
            choice.splits);
        found->alignment = AlignLines(lines, count, read.timeline, options);
        if (!found->alignment) found->refusal = NothingToAlignReason(lines, read.timeline, read.empty_refusal);
        found->reference = read.description;
      },
      [this, found, clamp = choice.clamp](std::exception_ptr failure, bool cancelled) {
        // The checks run in order: a failure, then a cancel, then a refusal. Only after all three
        // is alignment read.
        if (failure) std::rethrow_exception(failure);
        if (cancelled) return statusBar()->showMessage(FromCore(kCancelledReason));
        if (!found->refusal.empty()) return krel::ui::ShowMessageBox(FromCore(found->refusal));
        const Alignment& alignment = *found->alignment;
        // The unclear verdict is told apart, with the choice to apply anyway.
        Alignment told = alignment;
        // The note is written as for a clear match. The result dialog gets the unclear text
        // separately, and that text is empty when the match is clear.
        told.clear = true;
        const AlignRates& rates = found->rates;
        const std::string note =
            AlignmentNote(told, *rates.rate, rates.source, rates.video_rate, found->reference);
        AlignResultDialog result(this, FromCore(note),
                                 alignment.clear ? QString() : FromCore(NoClearMatchText(alignment, rates.NewRate())));
        if (result.exec() != QDialog::Accepted) return;
        // The clamp is the one chosen in the Align dialog, and the note's first line goes into the
        // status message.
        const std::string refusal = ApplyStep(QStringLiteral("Align"), AlignedStep(alignment, rates, clamp),
                                              FirstLine(FromCore(note)).toStdString());
        // A refusal by the edits, after the user accepted the result, is shown in a box.
        if (!refusal.empty()) krel::ui::ShowMessageBox(FromCore(refusal));
      });
}

void TimingWindow::About() { krel::ui::ShowMessageBox(krel::ui::AboutText()); }

void TimingWindow::UpdateHeader() {
  const bool open = edits_ != nullptr;
  summary_->setText(open ? FromCore(DocumentSummary(document_->Lines(), document_->Malformed(), edits_->Overlaps(),
                                                    edits_->OutOfOrder(), edits_->RateText(), edits_->RateLineRate(),
                                                    document_->HasMark()))
                         : QString());
  // Times come from the frame-rate line where there is one; else the rate chosen here.
  const QSignalBlocker quiet(times_rate_);
  // Signals are blocked during the refill, so the chosen rate is set once, at the end. The text
  // kept is the user's own choice, never the file's rate shown by a disabled box.
  const QString chosen = times_rate_->isEnabled() ? times_rate_->currentText() : QString();
  times_rate_->clear();
  // With a frame-rate line, the box holds only that line's rate and is disabled.
  if (open && edits_->RateLineRate()) {
    times_rate_->addItem(QString::fromStdString(RateText(*edits_->RateLineRate())));
    times_rate_->setEnabled(false);
    times_rate_->setToolTip(QStringLiteral("The rate of the frame-rate line"));
    return;
  }
  times_rate_->setEnabled(open);
  times_rate_->setToolTip(QStringLiteral("The file has no frame-rate line: the rate its times are shown at"));
  times_rate_->addItem(QString::fromLatin1(kNoRate));
  times_rate_->addItems(CommonRateNames());
  // The earlier choice is selected again if it is offered; otherwise findText's -1 becomes 0,
  // which is "none".
  times_rate_->setCurrentIndex(std::max(0, times_rate_->findText(chosen)));
  // The model is told directly, because the blocked signal does not reach the handler.
  model_->SetChosenRate(ParseRate(times_rate_->currentText().toStdString()));
}

void TimingWindow::UpdateTitle() {
  // "[*]" marks where Qt shows the modified mark. With no file open, the title is the application
  // name alone.
  setWindowTitle(path_.isEmpty() ? QString::fromUtf8(kTimingWindowName)
                                 : FromCore(TimingWindowTitle(krel::ui::ToBytes(FileName(path_)) + "[*]")));
  setWindowModified(!undo_->isClean());
}

void TimingWindow::UpdateActions() {
  // While a job runs, opening, saving, undo, redo and the tools are all off. Save and the tools
  // also need an open document.
  const bool idle = !job_->Running();
  const bool open = edits_ != nullptr && idle;
  open_->setEnabled(idle);
  recent_menu_->setEnabled(idle && !recent_menu_->isEmpty());
  save_as_->setEnabled(open);
  for (QAction* tool : {shift_, frame_rate_, sync_, align_, tidy_}) tool->setEnabled(open);
  undo_action_->setEnabled(idle && undo_->canUndo());
  redo_action_->setEnabled(idle && undo_->canRedo());
}

// Entries are numbered from 1 with a mnemonic, so the first reads "&1 /a/film.sub". Each entry
// captures its path by value.
void TimingWindow::UpdateRecentMenu() {
  recent_menu_->clear();
  int shortcut = 1;
  for (const QString& path : settings_.RecentFiles()) {
    QAction* action = recent_menu_->addAction(QStringLiteral("&%1 %2").arg(shortcut++).arg(path));
    connect(action, &QAction::triggered, this, [this, path] { krel::ui::Guarded([this, &path] { OpenFile(path); }); });
  }
  recent_menu_->setEnabled(!recent_menu_->isEmpty());
}

void TimingWindow::closeEvent(QCloseEvent* event) {
  // A running job is cancelled and waited for before anything is asked.
  if (job_->Running()) {
    job_->Cancel();
    job_->Wait();
  }
  if (!undo_->isClean()) {
    switch (AskToSave()) {
      // On Yes, this close is ignored. Once the save goes through, after_save_ closes again with a
      // clean stack, and that close is accepted. A cancelled or refused save drops after_save_, so
      // the window stays open.
      case Answer::Yes:
        // Closed once the save has gone through; a close from inside this handler would be ignored.
        after_save_ = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
        SaveAs();
        [[fallthrough]];
      case Answer::Cancel: event->ignore(); return;
      case Answer::No: break;
    }
  }
  // The geometry is stored only for a close that goes ahead.
  settings_.SetGeometry(saveGeometry());
  event->accept();
}

void TimingWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only a drag whose first URL is a local file is accepted; any other drag is refused.
  if (event->mimeData()->hasUrls() && event->mimeData()->urls().value(0).isLocalFile()) event->acceptProposedAction();
}

void TimingWindow::dropEvent(QDropEvent* event) {
  // Only the first dropped file is opened.
  const QString path = event->mimeData()->urls().value(0).toLocalFile();
  event->acceptProposedAction();
  // After the drop has returned to the system: what follows may show a dialog.
  QTimer::singleShot(0, this, [this, path] { krel::ui::Guarded([this, &path] { OpenFile(path); }); });
}

}  // namespace krel::timing
