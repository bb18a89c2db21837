// The About text, from the values the build configures.
#include "About.h"

#include "AboutValues.h"

namespace krel::ui {

QString AboutText() {
  return QStringLiteral("Programmer: ") + QString::fromUtf8(krel::about::kAuthor) +
         QStringLiteral("\r\nHome page: ") + QString::fromUtf8(krel::about::kHomePage) +
         QStringLiteral("\r\nE-mail: ") + QString::fromUtf8(krel::about::kEmail);
}

}  // namespace krel::ui
