// The crossing between Qt's strings and the core's byte strings.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace krel::ui {

// Paths and texts are bytes in the core; the file-name encoding is the one
// the system uses for them, so both directions go through it.
inline std::string ToBytes(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString FromBytes(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace krel::ui
