// The application object's guarded event delivery.
#include "Application.h"

#include "FailureHandler.h"
#include "Pictures.h"

namespace krel::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // Every window the program opens shows its icon: the main window, the
  // boxes and the file dialogs.
  setWindowIcon(ProgramIcon());
}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace krel::ui
