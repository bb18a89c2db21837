// The encodings offered, and decoding with one of them.
#include "Encodings.h"

namespace krel::timing {

QStringList DisplayEncodings() {
  static const QStringList available = [] {
    const char* const names[] = {
        "UTF-8",        "windows-1252", "ISO-8859-1",   "ISO-8859-15", "windows-1250", "ISO-8859-2",
        "windows-1251", "KOI8-R",       "ISO-8859-5",   "windows-1253", "ISO-8859-7",  "windows-1254",
        "ISO-8859-9",   "windows-1255", "windows-1256", "windows-1257", "windows-1258", "TIS-620",
        "Shift_JIS",    "EUC-JP",       "GB18030",      "Big5",        "EUC-KR",
    };
    QStringList list;
    for (const char* name : names)
      if (QStringDecoder(name).isValid()) list << QString::fromLatin1(name);
    return list;
  }();
  return available;
}

TextDecoder::TextDecoder(const QString& encoding)
    // Stateless: each text is whole, so a sequence cut short at its end is shown as such.
    : name_(encoding), decoder_(encoding.toLatin1().constData(), QStringConverter::Flag::Stateless) {
  if (!decoder_.isValid()) {
    name_ = QStringLiteral("UTF-8");
    decoder_ = QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  }
}

QString TextDecoder::Decode(std::string_view bytes) const {
  return decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace krel::timing
