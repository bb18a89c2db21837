// krel-timing: the program entry. The application, the main window with the
// file named on the command line, the event loop.
#include <QStringList>
#include <csignal>
#include <cstdio>

#include "Application.h"
#include "Startup.h"
#include "TimingWindow.h"
#include "krel/messages.h"

int main(int argc, char** argv) {
  if (!krel::ui::DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", krel::kTimingNoDisplayMessage);
    return 1;
  }
  // A file-size limit must end a save with "Stream write error", not end the program.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  krel::ui::Application application(argc, argv);
  // Ties the window to its desktop entry, so Wayland shows the entry's icon.
  krel::ui::Application::setDesktopFileName(QStringLiteral("krel-timing"));
  krel::timing::TimingWindow window;
  window.show();
  // What the toolkit leaves of the command line: the file to open, as the
  // desktop entry's %f gives it.
  const QStringList arguments = krel::ui::Application::arguments();
  if (arguments.size() > 1) window.OpenFile(arguments.at(1));
  krel::ui::Application::exec();
  return 0;
}
