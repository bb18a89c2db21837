// The message box of the program's own and the measure of its text.
#include "MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Presentation.h"

namespace krel::ui {
namespace {

QScreen* ScreenOfActiveWindow() {
  if (QWidget* active = QApplication::activeWindow(); active && active->screen()) {
    return active->screen();
  }
  return QGuiApplication::primaryScreen();
}

}  // namespace

int TextBlockWidth(const QString& text, const QFont& font, int wrap_width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);  // never inside a word
  qreal widest = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(wrap_width);
      widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
  }
  return static_cast<int>(std::ceil(widest));
}

MessageBoxDialog::MessageBoxDialog(const QString& text)
    : text_(new QLabel(this)), ok_(new QPushButton(QStringLiteral("OK"), this)) {
  setWindowTitle(ApplicationTitle());
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  setFont(QApplication::font("QMessageBox"));

  const QString shown = WithLineBreaks(text);
  text_->setObjectName(QStringLiteral("text"));
  text_->setTextFormat(Qt::PlainText);  // '&' and '<' are shown as themselves
  text_->setWordWrap(true);
  text_->setText(shown);
  const QScreen* screen = ScreenOfActiveWindow();
  const int half_screen = screen ? screen->geometry().width() / 2 : 512;
  const QFontMetrics metrics(font());
  // One more average character so the label's own wrapping never breaks a
  // line that the measure let through.
  text_->setFixedWidth(TextBlockWidth(shown, font(), half_screen) + metrics.averageCharWidth());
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
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MessageBoxDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred on the screen, not on the window that asked for the box.
  if (const QScreen* screen = ScreenOfActiveWindow()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  ok_->setFocus(Qt::OtherFocusReason);
}

void RunMessageBox(const QString& text) {
  MessageBoxDialog box(text);
  box.exec();
}

}  // namespace krel::ui
