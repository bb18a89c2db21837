// The open and save dialogs of the main window: title, filter, default
// extension and the memory of the last confirmed file and filter entry.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace krel::ui {

// The longest path a dialog gives back; a longer choice is refused.
inline constexpr qsizetype kMaxPathLength = 259;

enum class FileDialogKind { Open, Save };

// What a dialog is started with, and what the user confirmed in it.
struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  QString title;
  QStringList name_filters;  // Qt's form: "Subtitle files (*.sub *.txt)"
  QString file;              // the last confirmed path, empty at first use
  QString name_filter;       // the last confirmed entry, the first at first use
};
struct FileDialogChoice {
  QString file;
  QString name_filter;
};

// The seam: runs the dialog itself. The default is Qt's own file dialog;
// a test installs one that answers at once.
class FileDialogRunner {
 public:
  virtual ~FileDialogRunner() = default;
  // The choice, or nothing when the user cancelled.
  virtual std::optional<FileDialogChoice> Run(QWidget* owner, const FileDialogRequest& request) = 0;
};
// Installs a runner (not owned); nullptr brings back the default.
void SetFileDialogRunner(FileDialogRunner* runner) noexcept;
FileDialogRunner& StandardFileDialogRunner();

// A filter in the form "Subtitle files|*.sub;*.txt|All files|*.*" as Qt's
// name filters. "*.*" becomes "*": all files, with an extension or without.
QStringList QtNameFilters(const QString& filter);

// The path with ".ext" appended when its file-name part has no extension.
QString WithDefaultExtension(const QString& path, const QString& extension);

class FileDialog : public QObject {
 public:
  FileDialog(QObject* owner, FileDialogKind kind, QString title, const QString& filter,
             QString default_extension);

  // Runs the dialog. On confirmation the choice becomes the dialog's memory,
  // the current directory moves to its folder, and true is returned.
  bool Execute(QWidget* owner);

  // The last confirmed path, the full path as the dialog gave it.
  QString fileName() const { return file_; }
  // What the dialog starts with next, as if it had been confirmed: a
  // suggested name, or a file remembered from an earlier run.
  void SetFileName(const QString& file) { file_ = file; }
  QString nameFilter() const { return name_filter_; }
  QString title() const { return title_; }
  QStringList nameFilters() const { return name_filters_; }
  QString defaultExtension() const { return default_extension_; }

 private:
  FileDialogKind kind_;
  QString title_;
  QStringList name_filters_;
  QString default_extension_;
  QString file_;
  QString name_filter_;
};

}  // namespace krel::ui
