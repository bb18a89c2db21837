// The pictures of the program: its icon and the About button's question mark.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace krel::ui {

// The program's icon at every size it comes in.
QIcon ProgramIcon();

// The 16 x 16 question mark; the colour of its bottom-left pixel is transparent.
QPixmap AboutPicture();

}  // namespace krel::ui
