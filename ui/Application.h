// The application object: QApplication with the program's icon and the
// last-resort failure guard.
#pragma once

#include <QApplication>

namespace krel::ui {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // Every event is delivered inside the failure handler's guard, for a
  // failure that some handler let through despite its own guard.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace krel::ui
