// The file dialogs' rules: filters, default extension, length limit, memory
// and the current directory.
#include "FileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "Presentation.h"

namespace krel::ui {
namespace {

// The runner installed by SetFileDialogRunner; null means the standard one.
FileDialogRunner* current_runner = nullptr;

FileDialogRunner& CurrentRunner() {
  return current_runner ? *current_runner : StandardFileDialogRunner();
}

// Everything after the last '/', or the whole path when there is none: lastIndexOf gives -1, so
// mid starts at 0.
QString FileNamePart(const QString& path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

void SetFileDialogRunner(FileDialogRunner* runner) noexcept { current_runner = runner; }

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  // Parts come in pairs, a description and then its patterns, and a trailing description with no
  // patterns is dropped. For example "Subtitle files|*.sub;*.txt|All files|*.*" gives "Subtitle
  // files (*.sub *.txt)" and "All files (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'));
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                  QLatin1Char(')');
  }
  return result;
}

QString WithDefaultExtension(const QString& path, const QString& extension) {
  // Only the file-name part is checked, so a dot in a folder name does not count: "dir.v2/name"
  // becomes "dir.v2/name.sub". Any dot in the name, even a leading one, counts as an extension.
  if (extension.isEmpty() || FileNamePart(path).contains(QLatin1Char('.'))) return path;
  return path + QLatin1Char('.') + extension;
}

FileDialog::FileDialog(QObject* owner, FileDialogKind kind, QString title, const QString& filter,
                       QString default_extension)
    : QObject(owner),
      kind_(kind),
      title_(std::move(title)),
      name_filters_(QtNameFilters(filter)),
      default_extension_(std::move(default_extension)) {}

bool FileDialog::Execute(QWidget* owner) {
  const FileDialogRequest request{kind_, title_, name_filters_, file_,
                                  name_filter_.isEmpty() ? name_filters_.value(0) : name_filter_};
  const std::optional<FileDialogChoice> choice = CurrentRunner().Run(owner, request);
  // A choice with an empty file counts as a cancel.
  if (!choice || choice->file.isEmpty()) return false;

  const QString path = WithDefaultExtension(choice->file, default_extension_);
  // The limit applies after the extension is appended, so a 257-character choice without an
  // extension becomes 261 characters and is refused, and the dialog's memory stays as it was.
  if (path.size() > kMaxPathLength) {
    ShowMessageBox(QStringLiteral("The path of the chosen file has %1 characters, more than the "
                                  "%2 that a path may have:\n%3")
                       .arg(path.size())
                       .arg(kMaxPathLength)
                       .arg(path));
    return false;
  }
  file_ = path;
  name_filter_ = choice->name_filter;
  // The commands take relative paths from here, as after the system's own dialogs.
  QDir::setCurrent(QFileInfo(path).absolutePath());
  return true;
}

}  // namespace krel::ui
