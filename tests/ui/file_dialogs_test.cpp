// The open and save dialogs of the main window: titles and filters, memory,
// default extension, length limit and the current directory; the seam
// answers for the user, and one run of Qt's own dialog shows that nothing
// is stored on disk.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Controls.h"
#include "FileDialog.h"
#include "MainU.h"
#include "SpinEdit.h"
#include "window_under_test.h"

using krel::ui::FileDialogKind;

class FileDialogsTest : public QObject, protected krel::test::WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    previous_dir_ = QDir::currentPath();
    ShowWindow();
    QVERIFY(dir_.isValid());
  }
  void cleanup() {
    CloseWindow();
    QDir::setCurrent(previous_dir_);
  }

  void filters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("open") << "Subtitle files|*.sub;*.txt|All files|*.*"
                          << QStringList{"Subtitle files (*.sub *.txt)", "All files (*)"};
    QTest::newRow("save") << "Subtitle files|*.sub|All files|*.*"
                          << QStringList{"Subtitle files (*.sub)", "All files (*)"};
  }
  void filters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(krel::ui::QtNameFilters(filter), expected);
  }

  void defaultExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("returned");
    QTest::newRow("no extension") << "/d/new" << "/d/new.sub";
    QTest::newRow("own extension") << "/d/new.srt" << "/d/new.srt";
    QTest::newRow("dot only in the folder") << "/d/v1.0/new" << "/d/v1.0/new.sub";
    QTest::newRow("hidden-file style name") << "/d/.new" << "/d/.new";
  }
  void defaultExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, returned);
    QCOMPARE(krel::ui::WithDefaultExtension(typed, QStringLiteral("sub")), returned);
    QCOMPARE(krel::ui::WithDefaultExtension(typed, QString()), typed);
  }

  void firstUseOfEachDialog() {
    dialogs_->Cancel();
    dialogs_->Cancel();
    form_->btnOpen->click();
    form_->btnSave->click();
    QCOMPARE(dialogs_->requests.size(), 2);
    const krel::ui::FileDialogRequest& open = dialogs_->requests[0];
    QCOMPARE(open.kind, FileDialogKind::Open);
    QCOMPARE(open.title, QStringLiteral("Original subtitle file"));
    QCOMPARE(open.name_filters, (QStringList{"Subtitle files (*.sub *.txt)", "All files (*)"}));
    QCOMPARE(open.file, QString());
    QCOMPARE(open.name_filter, QStringLiteral("Subtitle files (*.sub *.txt)"));
    const krel::ui::FileDialogRequest& save = dialogs_->requests[1];
    QCOMPARE(save.kind, FileDialogKind::Save);
    QCOMPARE(save.title, QStringLiteral("New subtitle file"));
    QCOMPARE(save.name_filters, (QStringList{"Subtitle files (*.sub)", "All files (*)"}));
    QCOMPARE(save.file, QString());
    QCOMPARE(form_->dlgOpen->defaultExtension(), QString());
    QCOMPARE(form_->dlgSave->defaultExtension(), QStringLiteral("sub"));
    // Cancelled at first use: the fields stay empty.
    QCOMPARE(form_->edtOpen->text(), QString());
    QCOMPARE(form_->edtSave->text(), QString());
    QCOMPARE(presenter_->beeps + presenter_->messages.size() + presenter_->errors.size(), 0);
  }

  // A confirmation fills the field, is remembered with its filter entry and
  // moves the current directory; a cancel changes none of it.
  void memoryAndCurrentDirectory() {
    QVERIFY(QDir().mkpath(dir_.path() + "/in"));
    QVERIFY(QDir().mkpath(dir_.path() + "/out"));
    const QString original = dir_.path() + "/in/movie.txt";
    dialogs_->Confirm(original, "All files (*)");
    dialogs_->Cancel();
    dialogs_->Confirm(dir_.path() + "/out/shifted", "Subtitle files (*.sub)");
    dialogs_->Cancel();

    form_->btnOpen->click();
    QCOMPARE(form_->edtOpen->text(), original);
    QCOMPARE(QDir::currentPath(), dir_.path() + "/in");

    form_->btnOpen->click();  // shows the last confirmation, then is cancelled
    QCOMPARE(dialogs_->requests[1].file, original);
    QCOMPARE(dialogs_->requests[1].name_filter, QStringLiteral("All files (*)"));
    QCOMPARE(form_->edtOpen->text(), original);
    QCOMPARE(form_->dlgOpen->fileName(), original);

    form_->btnSave->click();
    QCOMPARE(form_->edtSave->text(), dir_.path() + "/out/shifted.sub");
    QCOMPARE(QDir::currentPath(), dir_.path() + "/out");
    form_->btnSave->click();
    QCOMPARE(dialogs_->requests[3].file, dir_.path() + "/out/shifted.sub");
    QCOMPARE(dialogs_->requests[3].name_filter, QStringLiteral("Subtitle files (*.sub)"));
    QCOMPARE(dialogs_->requests[3].title, QStringLiteral("New subtitle file"));
    QCOMPARE(QDir::currentPath(), dir_.path() + "/out");
  }

  // 259 characters pass; one more is refused with a message, and neither the
  // field nor the memory changes.
  void pathLengthLimit() {
    const QString base = dir_.path() + '/';
    const QString longest = base + QString(259 - base.size() - 4, 'a') + ".sub";
    const QString too_long = base + QString(260 - base.size() - 4, 'b') + ".sub";
    QCOMPARE(longest.size(), 259);
    dialogs_->Confirm(longest);
    dialogs_->Confirm(too_long);
    form_->btnOpen->click();
    QCOMPARE(form_->edtOpen->text(), longest);
    form_->btnOpen->click();
    QCOMPARE(form_->edtOpen->text(), longest);
    QCOMPARE(form_->dlgOpen->fileName(), longest);
    QCOMPARE(presenter_->messages.size(), 1);
    QVERIFY(presenter_->messages[0].contains("259"));
    QVERIFY(presenter_->messages[0].contains(too_long));  // shown whole, not cut

    // The extension that the save dialog appends counts too.
    dialogs_->Confirm(too_long.chopped(4));
    form_->btnSave->click();
    QCOMPARE(form_->edtSave->text(), QString());
    QCOMPARE(presenter_->messages.size(), 2);
  }

  // Qt's own dialog, answered by typing into it: a missing file is taken,
  // the save dialog appends ".sub" without asking about an existing file,
  // and no settings file appears in the test's home.
  void qtDialogAnswersAndStoresNothing() {
    krel::ui::SetFileDialogRunner(nullptr);  // the real dialogs from here on
    QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
    QVERIFY(config.exists());
    config.removeRecursively();
    QVERIFY(QDir().mkpath(config.path()));

    // The filter entries show their descriptions alone; the one chosen is
    // the one selected at the next use.
    const QStringList descriptions{"Subtitle files", "All files"};
    TypeIntoNextDialog(dir_.path() + "/missing.sub", 1);
    form_->btnOpen->click();
    QCOMPARE(form_->edtOpen->text(), dir_.path() + "/missing.sub");
    QCOMPARE(seen_title_, QStringLiteral("Original subtitle file"));
    QCOMPARE(seen_filters_, descriptions);
    QCOMPARE(seen_selected_filter_, QStringLiteral("Subtitle files"));
    TypeIntoNextDialog(dir_.path() + "/missing.sub");
    form_->btnOpen->click();
    QCOMPARE(seen_selected_filter_, QStringLiteral("All files"));

    QFile existing(dir_.path() + "/old.sub");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    TypeIntoNextDialog(dir_.path() + "/old");
    form_->btnSave->click();
    QCOMPARE(form_->edtSave->text(), dir_.path() + "/old.sub");
    QCOMPARE(seen_title_, QStringLiteral("New subtitle file"));
    QCOMPARE(seen_filters_, descriptions);
    QVERIFY(!QApplication::activeModalWidget());  // no overwrite question is left up

    QDirIterator written(config.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    QVERIFY2(!written.hasNext(), qPrintable("written: " + written.next()));
    QDirIterator home(qEnvironmentVariable("HOME"), {"QtProject*"}, QDir::Files,
                      QDirIterator::Subdirectories);
    QVERIFY2(!home.hasNext(), qPrintable("written: " + home.next()));
  }

 private:
  // Types the path into the file dialog that comes up next, chooses the
  // filter entry at filter_index unless it is negative, and confirms it;
  // keeps the title and the filter entries as the dialog showed them.
  void TypeIntoNextDialog(const QString& path, int filter_index = -1) {
    seen_title_.clear();
    seen_filters_.clear();
    seen_selected_filter_.clear();
    QTimer::singleShot(0, this, [this, path, filter_index] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;  // the test fails on the field's text instead
      seen_title_ = dialog->windowTitle();
      if (auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < filters->count(); ++i) seen_filters_ << filters->itemText(i);
        seen_selected_filter_ = filters->currentText();
        if (filter_index >= 0) filters->setCurrentIndex(filter_index);
      }
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (name) name->setText(path);
      QTest::keyClick(dialog, Qt::Key_Return);
    });
  }

  QString previous_dir_;
  QString seen_title_;
  QStringList seen_filters_;
  QString seen_selected_filter_;
  QTemporaryDir dir_;
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
