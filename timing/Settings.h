// What Krel Timing remembers between runs: the window's size and place, the
// last folders of its dialogs, the recent files and the display encoding.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace krel::timing {

// The dialogs whose folder is remembered.
enum class Folder { Open, Save, Reference };

class Settings {
 public:
  // In krel/krel-timing.conf of the user's configuration folder. A file of
  // its own, because the file dialogs keep the toolkit's own settings off disk.
  Settings();

  QByteArray Geometry() const;
  void SetGeometry(const QByteArray& geometry);
  QString LastFolder(Folder folder) const;
  void SetLastFolder(Folder folder, const QString& path);  // the folder of path
  QStringList RecentFiles() const;
  void AddRecentFile(const QString& path);  // to the top, at most kMaxRecent
  QString Encoding() const;
  void SetEncoding(const QString& name);

  static constexpr int kMaxRecent = 8;

 private:
  QSettings settings_;
};

}  // namespace krel::timing
