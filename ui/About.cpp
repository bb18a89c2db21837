// The About text, with its values set by the build (KREL_AUTHOR and friends).
#include "About.h"

namespace krel::ui {

QString AboutText() {
  return QStringLiteral("Programmer: " KREL_AUTHOR "\r\n"
                        "Home page: " KREL_HOMEPAGE "\r\n"
                        "E-mail: " KREL_EMAIL);
}

}  // namespace krel::ui
