// The settings file and its keys.
#include "Settings.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace krel::timing {
namespace {

// This sits under the user's configuration folder as the platform defines it, for example
// ~/.config on Linux. QSettings reads and writes this one path in INI form.
QString SettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/krel/krel-timing.conf");
}

// Open and Save have keys of their own. Reference, and any value outside the enumeration, falls to
// the reference key after the switch.
QString FolderKey(Folder folder) {
  switch (folder) {
    case Folder::Open: return QStringLiteral("folders/open");
    case Folder::Save: return QStringLiteral("folders/save");
    case Folder::Reference: break;
  }
  return QStringLiteral("folders/reference");
}

}  // namespace

Settings::Settings() : settings_(SettingsPath(), QSettings::IniFormat) {}

// An unset key yields an empty byte array.
QByteArray Settings::Geometry() const { return settings_.value(QStringLiteral("window/geometry")).toByteArray(); }

void Settings::SetGeometry(const QByteArray& geometry) {
  settings_.setValue(QStringLiteral("window/geometry"), geometry);
}

QString Settings::LastFolder(Folder folder) const { return settings_.value(FolderKey(folder)).toString(); }

void Settings::SetLastFolder(Folder folder, const QString& path) {
  // Only the folder is kept: "/home/u/film.sub" stores "/home/u". A relative path is taken against
  // the current directory.
  settings_.setValue(FolderKey(folder), QFileInfo(path).absolutePath());
}

QStringList Settings::RecentFiles() const { return settings_.value(QStringLiteral("files/recent")).toStringList(); }

// The list runs most recent first, with each absolute path once. With [b.sub, a.sub] stored,
// adding a.sub gives [a.sub, b.sub]. A ninth distinct path drops the oldest.
void Settings::AddRecentFile(const QString& path) {
  QStringList recent = RecentFiles();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  recent.removeAll(absolute);
  recent.prepend(absolute);
  while (recent.size() > kMaxRecent) recent.removeLast();
  settings_.setValue(QStringLiteral("files/recent"), recent);
}

QString Settings::Encoding() const { return settings_.value(QStringLiteral("view/encoding")).toString(); }

void Settings::SetEncoding(const QString& name) { settings_.setValue(QStringLiteral("view/encoding"), name); }

}  // namespace krel::timing
