// The default file dialog runner: Qt's own (non-native) file dialog.
#include <QFileDialog>
#include <QSettings>

#include "FileDialog.h"

namespace krel::ui {
namespace {

// Qt's file dialog saves its history and view state to the user's
// "QtProject" settings file whenever it is destroyed, and has no option to
// stop it. The program writes no configuration, so that file's folder is
// moved to one that can never be created: writing fails quietly, reading
// finds nothing.
void KeepFileDialogSettingsOffDisk() {
  static const bool done = [] {
    const QString nowhere = QStringLiteral("/dev/null/krel-keeps-no-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    return true;
  }();
  (void)done;
}

// The name filter as the request gave it. With the patterns hidden, Qt 6.4
// gives back the description alone ("All files"), which it would not find
// again when the dialog is next started with it.
QString RequestedNameFilter(const QStringList& name_filters, const QString& selected) {
  for (const QString& filter : name_filters) {
    if (filter == selected || filter.startsWith(selected + QStringLiteral(" ("))) return filter;
  }
  return selected;
}

class QtFileDialogRunner : public FileDialogRunner {
 public:
  std::optional<FileDialogChoice> Run(QWidget* owner, const FileDialogRequest& request) override {
    KeepFileDialogSettingsOffDisk();
    QFileDialog dialog(owner, request.title);
    dialog.setObjectName(request.kind == FileDialogKind::Save ? QStringLiteral("saveDialog")
                                                              : QStringLiteral("openDialog"));
    // Our own memory and rules instead of the platform's; no overwrite
    // question, AnyFile so that a missing file can be named in "open", and
    // the filter entries by their descriptions alone. The options come
    // before the filters, which the dialog lists as the options say.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                      QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(request.kind == FileDialogKind::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.name_filters);
    dialog.selectNameFilter(request.name_filter);
    if (!request.file.isEmpty()) dialog.selectFile(request.file);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FileDialogChoice{dialog.selectedFiles().constFirst(),
                            RequestedNameFilter(request.name_filters, dialog.selectedNameFilter())};
  }
};

}  // namespace

FileDialogRunner& StandardFileDialogRunner() {
  static QtFileDialogRunner runner;
  return runner;
}

}  // namespace krel::ui
