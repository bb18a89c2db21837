// The error box: the system's standard message box with the stop icon.
#pragma once

#include <QString>

namespace krel::ui {

// Shows the text as given, modal for the whole application, and gives the
// focus back to the control that had it once the box has closed.
void RunErrorBox(const QString& text);

}  // namespace krel::ui
