// The About text of the main window.
#pragma once

#include <QString>

namespace krel::ui {

// Three lines joined by CR LF, the last without a line end.
QString AboutText();

}  // namespace krel::ui
