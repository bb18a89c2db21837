// The message box of the program's own and the measure of its text.
#include "MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "Centring.h"
#include "Presentation.h"

namespace krel::ui {
namespace {

// Builds and runs the program's own message box. The text passes through WithLineBreaks,
// ExpandTabs and WrapAtBlanks in that order, so tabs become blanks before any width is measured.
// The dialog takes its size from its layout and is centred, by its frame, on the active window's
// screen, or on the primary screen when there is no active window. RunMessageBox blocks until the
// box closes.
QScreen* ScreenOfActiveWindow() {
  if (QWidget* active = QApplication::activeWindow(); active && active->screen()) {
    return active->screen();
  }
  return QGuiApplication::primaryScreen();
}

}  // namespace

// Each '\n' paragraph is wrapped on its own. The first word of a line is always taken, so a word
// wider than wrap_width stands alone on its line. For example, with "aa bb" and a width that fits
// only "aa", the result is "aa\nbb". Runs of blanks give empty words, which keep their blanks.
QString WrapAtBlanks(const QString& text, const QFontMetrics& metrics, int wrap_width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    bool first_word = true;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
      const QString longer = first_word ? word : line + QLatin1Char(' ') + word;
      if (first_word || metrics.horizontalAdvance(longer) <= wrap_width) {
        line = longer;
      } else {
        lines << line;  // the blank at the break is dropped
        line = word;
      }
      first_word = false;
    }
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

QString ExpandTabs(const QString& text) {
  constexpr qsizetype kTabStop = 8;
  QString expanded;
  qsizetype column = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char('\t')) {
      // Worked example: at column 3, 8 - 3 % 8 = 5 blanks reach column 8. At column 8, a full 8
      // blanks are added.
      const qsizetype blanks = kTabStop - column % kTabStop;
      expanded += QString(blanks, QLatin1Char(' '));
      column += blanks;
    } else {
      expanded += c;
      column = c == QLatin1Char('\n') ? 0 : column + 1;
    }
  }
  return expanded;
}

MessageBoxDialog::MessageBoxDialog(const QString& text)
    : text_(new QLabel(this)), ok_(new QPushButton(QStringLiteral("OK"), this)) {
  setWindowTitle(ApplicationTitle());
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  setFont(QApplication::font("QMessageBox"));

  const QScreen* screen = ScreenOfActiveWindow();
  // Without any screen, the wrap width falls back to 512 pixels.
  const int half_screen = screen ? screen->geometry().width() / 2 : 512;
  const QFontMetrics metrics(font());
  text_->setObjectName(QStringLiteral("text"));
  text_->setTextFormat(Qt::PlainText);  // '&' and '<' are shown as themselves
  text_->setText(WrapAtBlanks(ExpandTabs(WithLineBreaks(text)), metrics, half_screen));
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  ok_->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('x')) * 12);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  const int margin = metrics.height();
  layout->setContentsMargins(margin, margin, margin, margin * 2 / 3);
  layout->setSpacing(margin);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  // SetFixedSize gives the dialog its layout's size hint, so the box grows with the wrapped text
  // and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Centred on the screen, not on the window that asked for the box.
  CentreByFrameWhenShown(this, [] {
    const QScreen* active = ScreenOfActiveWindow();
    return active ? active->availableGeometry() : QRect();
  });
}

void MessageBoxDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The focus is set after the base show, so that Enter and Space press OK.
  ok_->setFocus(Qt::OtherFocusReason);
}

void RunMessageBox(const QString& text) {
  MessageBoxDialog box(text);
  box.exec();
}

}  // namespace krel::ui
