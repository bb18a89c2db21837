// krel: the program entry. The application, the main window, the event loop.
#include <csignal>
#include <cstdio>

#include "Application.h"
#include "MainU.h"
#include "Startup.h"

int main(int, char** argv) {
  if (!krel::ui::DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", krel::ui::kNoDisplayMessage);
    return 1;
  }
  // A file-size limit must end a save with "Stream write error", not end the program.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // The program takes no arguments, so none reaches the toolkit either.
  static char program_name[] = "krel";
  int argc = 1;
  char* args[] = {argv && argv[0] ? argv[0] : program_name, nullptr};
  krel::ui::Application application(argc, args);
  // Ties the window to its desktop entry, so Wayland shows the entry's icon.
  krel::ui::Application::setDesktopFileName(QStringLiteral("krel"));
  TfmMain form;
  form.show();
  krel::ui::Application::exec();
  return 0;
}
