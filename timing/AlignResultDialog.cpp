// The align result: the found text, and the choice to apply it.
#include "AlignResultDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace krel::timing {

AlignResultDialog::AlignResultDialog(QWidget* parent, const QString& found, const QString& unclear)
    : QDialog(parent), found_(new QLabel(found, this)), unclear_(new QLabel(unclear, this)) {
  setObjectName(QStringLiteral("alignResultDialog"));
  setWindowTitle(QStringLiteral("Align: What Was Found"));
  found_->setObjectName(QStringLiteral("found"));
  found_->setTextFormat(Qt::PlainText);
  found_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  found_->setAccessibleName(QStringLiteral("What was found"));
  found_->setAccessibleDescription(found);
  unclear_->setObjectName(QStringLiteral("unclear"));
  unclear_->setTextFormat(Qt::PlainText);
  unclear_->setWordWrap(true);
  unclear_->setAccessibleName(QStringLiteral("Why the match is not clear"));
  unclear_->setVisible(!unclear.isEmpty());
  QPalette alert = unclear_->palette();
  alert.setColor(QPalette::WindowText, QColor(170, 0, 0));
  unclear_->setPalette(alert);

  auto* buttons = new QDialogButtonBox(this);
  apply_ = buttons->addButton(unclear.isEmpty() ? QStringLiteral("&Apply") : QStringLiteral("Apply &Anyway"),
                              QDialogButtonBox::AcceptRole);
  apply_->setObjectName(QStringLiteral("apply"));
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  cancel_->setObjectName(QStringLiteral("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(found_);
  layout->addWidget(unclear_);
  layout->addWidget(buttons);
}

// Enter takes what is clear; an unclear match is written only when asked
// for, so then Cancel is the default and has the focus. Set once shown, as
// the button box makes its first accepting button the default as it shows.
void AlignResultDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const bool clear = unclear_->text().isEmpty();
  QPushButton* chosen = clear ? apply_ : cancel_;
  (clear ? cancel_ : apply_)->setDefault(false);
  apply_->setAutoDefault(clear);
  chosen->setDefault(true);
  chosen->setFocus(Qt::OtherFocusReason);
}

}  // namespace krel::timing
