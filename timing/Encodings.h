// The encodings the lines' text can be shown in. Only the display changes:
// the bytes the file holds are never touched.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <string_view>

namespace krel::timing {

// The names this system can decode, UTF-8 first, then the code pages that
// subtitle files are found in.
QStringList DisplayEncodings();

// Decodes bytes of one encoding, each text on its own.
class TextDecoder {
 public:
  explicit TextDecoder(const QString& encoding);
  QString Decode(std::string_view bytes) const;
  QString Name() const { return name_; }

 private:
  QString name_;
  mutable QStringDecoder decoder_;
};

}  // namespace krel::timing
