// krel-screenshot OUT.png: draws the main window as it starts into a PNG.
#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "MainU.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: krel-screenshot OUT.png\n");
    return 64;
  }
  QApplication application(argc, argv);
  TfmMain form;
  form.show();
  QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "krel-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
