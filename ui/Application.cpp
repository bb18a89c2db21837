// The application object's guarded event delivery.
#include "Application.h"

#include "FailureHandler.h"

namespace krel::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace krel::ui
