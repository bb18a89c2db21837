// Krel Timing's main window: a subtitle file's lines in a table, every
// timing fix in the Timing menu and the toolbar, undo and redo, and Save As
// through the commands' save. Long work (reading, aligning, saving) runs off
// the interface thread with its progress and Cancel in the status line.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Question.h"
#include "Settings.h"
#include "ToolDialog.h"
#include "krel/timing_steps.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTableView;
class QUndoStack;

namespace krel {
class SubtitleDocument;
class TimingEdits;
}  // namespace krel
namespace krel::ui {
class FileDialog;
}

namespace krel::timing {

class BackgroundJob;
class LineTableModel;

class TimingWindow : public QMainWindow {
 public:
  explicit TimingWindow(QWidget* parent = nullptr);
  ~TimingWindow() override;

  // Reads the file into the table, off the interface thread; asks first when
  // the fixes applied to the file shown are not saved. A file of times or a
  // video becomes the reference of Align instead.
  void OpenFile(const QString& path);

  // The timing tools and the file commands, as the menu and the keys run them.
  void ShowShift();
  void ShowFrameRate();
  void ShowSync();
  void ShowAlign(const QString& reference = QString());
  void ShowTidy();
  void SaveAs();

  // The original's path, and the name Save As suggests beside it.
  QString FilePath() const { return path_; }
  QString SuggestedSaveName() const;

  LineTableModel* model() const { return model_; }
  QTableView* table() const { return table_; }
  BackgroundJob* job() const { return job_; }
  QUndoStack* undoStack() const { return undo_; }
  const TimingEdits* edits() const { return edits_.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateCentre();
  void CreateStatusLine();
  // An action whose handler runs inside the failure guard.
  QAction* NewAction(const char* name, const QString& text, const QKeySequence& keys, std::function<void()> handler);

  void ChooseAndOpen();
  void About();
  void ReadDocument(const QString& path);
  // A file that no subtitle reader takes: a video to align to, or a file to
  // read and report on, as the media library tells on a job's thread.
  void OpenMaybeVideo(const QString& path);
  // A file of times or a video: aligned to, or kept for Align.
  void OpenReference(const QString& path);
  // The first lines of a file still being read, shown until the whole of it comes.
  void ShowFirstLines(const QString& path, std::shared_ptr<const SubtitleDocument> first, std::uint64_t reading);
  // The open file in the table again, the first lines of another gone.
  void ShowDocument();
  void Install(const QString& path, std::unique_ptr<SubtitleDocument> document);
  // Runs then at once when nothing is unsaved, else after the user answers
  // the question (and after the save, when asked to save first).
  void WhenSaved(std::function<void()> then);
  Answer AskToSave();
  void StartSave(const QString& path);
  // Applies a tool's step and puts it on the undo stack; the refusal, or empty.
  std::string ApplyStep(const QString& tool, TimingStep step, const std::string& note);
  ToolContext Context(const QString& tool);
  std::optional<LineRange> SelectedLines() const;
  void Changed(const QString& status);
  void UpdateHeader();
  void UpdateTitle();
  void UpdateActions();
  void UpdateRecentMenu();
  void StartJob(const QString& label, std::function<void(class JobControl&)> work,
                std::function<void(std::exception_ptr, bool)> done);

  Settings settings_;
  QString path_;
  std::unique_ptr<SubtitleDocument> document_;
  std::unique_ptr<TimingEdits> edits_;
  std::shared_ptr<const SubtitleDocument> first_lines_;
  std::unique_ptr<TimingEdits> first_edits_;
  std::uint64_t readings_ = 0;  // files read so far: the first lines shown belong to the latest
  QString last_reference_;
  std::function<void()> after_save_;

  LineTableModel* model_;
  QUndoStack* undo_;
  BackgroundJob* job_;
  krel::ui::FileDialog* open_dialog_;
  krel::ui::FileDialog* save_dialog_;

  QTableView* table_ = nullptr;
  QLabel* summary_ = nullptr;
  QComboBox* times_rate_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QLabel* job_label_ = nullptr;
  QProgressBar* job_bar_ = nullptr;
  QPushButton* job_cancel_ = nullptr;
  QShortcut* cancel_key_ = nullptr;
  QMenu* recent_menu_ = nullptr;

  QAction* open_ = nullptr;
  QAction* save_as_ = nullptr;
  QAction* quit_ = nullptr;
  QAction* undo_action_ = nullptr;
  QAction* redo_action_ = nullptr;
  QAction* shift_ = nullptr;
  QAction* frame_rate_ = nullptr;
  QAction* sync_ = nullptr;
  QAction* align_ = nullptr;
  QAction* tidy_ = nullptr;
  QAction* about_ = nullptr;
};

}  // namespace krel::timing
