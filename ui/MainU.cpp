// The main window: layout, handlers and start-up of the form.
#include "MainU.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <cmath>

#include "About.h"
#include "AboutValues.h"
#include "Bytes.h"
#include "Centring.h"
#include "Controls.h"
#include "FailureHandler.h"
#include "FileDialog.h"
#include "Keyboard.h"
#include "Pictures.h"
#include "Presentation.h"
#include "SpinEdit.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_rule.h"

// The one main window, set by its constructor. It is cleared only by the window it points to, so
// an earlier window's destructor cannot wipe a later window's pointer.
TfmMain* fmMain = nullptr;

namespace {

using krel::ui::Bevel;
using krel::ui::FileDialog;
using krel::ui::FileDialogKind;
using krel::ui::PathEdit;

// The layout in 96-dpi pixels, which Scaled converts. The frame offset runs from minus to plus ten
// million in steps of ten.
constexpr int kClientWidth = 389;
constexpr int kClientHeight = 368;
constexpr int kMinFrames = -10000000;
constexpr int kMaxFrames = 10000000;
constexpr int kFramesIncrement = 10;

// "MS Sans Serif" 8 pt has no Linux build. DejaVu Sans Condensed at 8 pt
// keeps its text 13 pixels high, and with its letters a third of a pixel
// closer the labels sized to their text come out as wide as the layout's
// ("Add (Cut)" 44 pixels, 12 before the offset field); DejaVu Sans alone is
// a fifth wider.
QFont WindowFont() {
  QFont font(QStringList{QStringLiteral("DejaVu Sans Condensed")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
  return font;
}

QPushButton* NewButton(QWidget* parent, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  // No auto-default, so WindowKeyboard alone decides which button Enter presses and which one
  // shows the frame.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TfmMain::TfmMain(QWidget* parent) : QWidget(parent) {
  // Set before anything else, so fmMain already points here while the steps below run.
  fmMain = this;
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(QStringLiteral("Krel"));
  // A single fixed border: a system menu and a minimize box, no maximize box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Qt measures in device-independent pixels already; a screen whose logical
  // dpi is not 96 still scales the 96-dpi layout in proportion.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // At 120 logical dpi the scale is 1.25, so the 389 by 368 client area becomes 486 by 460.
    // Without a primary screen the scale keeps its initial value.
    scale_ = screen->logicalDotsPerInchY() / 96.0;
  }
  setFont(WindowFont());
  setFixedSize(Scaled(kClientWidth), Scaled(kClientHeight));

  // The order matters: the handlers and the keyboard need the controls built, centring hooks the
  // first show, and FormCreate reads the title set above.
  CreateControls();
  ConnectHandlers();
  SetUpKeyboard();
  CentreOnDesktop();
  FormCreate();
}

TfmMain::~TfmMain() {
  if (fmMain == this) fmMain = nullptr;
}

int TfmMain::Scaled(int pixels) const {
  // Rounded to nearest, with halves away from zero: 57 at 1.25 is 71.25, which gives 71, and 9 at
  // 1.5 is 13.5, which gives 14.
  return static_cast<int>(std::lround(pixels * scale_));
}

void TfmMain::Place(QWidget* control, const char* name, int left, int top, int width,
                    int height) {
  control->setObjectName(QString::fromLatin1(name));
  // Each of the four values is rounded on its own, so an edge found by adding a scaled left and a
  // scaled width can differ by a pixel from the scaled sum.
  control->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void TfmMain::CreateControls() {
  // With an empty default extension the opened path stays as chosen, while the save dialog appends
  // ".sub" to a name that has no extension.
  dlgOpen = new FileDialog(this, FileDialogKind::Open, QStringLiteral("Original subtitle file"),
                           QStringLiteral("Subtitle files|*.sub;*.txt|All files|*.*"), QString());
  dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
  dlgSave = new FileDialog(this, FileDialogKind::Save, QStringLiteral("New subtitle file"),
                           QStringLiteral("Subtitle files|*.sub|All files|*.*"),
                           QStringLiteral("sub"));
  dlgSave->setObjectName(QStringLiteral("dlgSave"));

  pnlTop = new QWidget(this);
  Place(pnlTop, "pnlTop", 0, 0, 389, 57);
  // Without auto-fill the white Window colour would not be painted behind the top panel's labels.
  pnlTop->setAutoFillBackground(true);
  QPalette white = pnlTop->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlTop->setPalette(white);

  lblTitle = new QLabel(QString::fromUtf8(krel::about::kTitleLine), pnlTop);
  Place(lblTitle, "lblTitle", 16, 6, 60, 13);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  // The 60 by 13 size given to Place is replaced by the size of the bold text, and the position is
  // kept.
  lblTitle->adjustSize();  // sized to its text

  lblInfo = new QLabel(QStringLiteral("Use this application when you have problems with the "
                                      "subtitles appearing earlier or later than expected"),
                       pnlTop);
  Place(lblInfo, "lblInfo", 32, 20, 353, 29);
  lblInfo->setWordWrap(true);
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  bvlTop = new Bevel(this, Bevel::Edge::Top);
  Place(bvlTop, "bvlTop", 0, 57, 389, 9);

  gbOriginal = new QGroupBox(QStringLiteral(" Original subtitle file "), this);
  Place(gbOriginal, "gbOriginal", 16, 72, 361, 113);
  edtOpen = new PathEdit(gbOriginal);
  Place(edtOpen, "edtOpen", 16, 28, 249, 21);
  btnOpen = NewButton(gbOriginal, "&Open");
  Place(btnOpen, "btnOpen", 280, 26, 65, 25);
  btnCheck = NewButton(gbOriginal, "&Check Integrity");
  Place(btnCheck, "btnCheck", 16, 64, 105, 25);

  gbNew = new QGroupBox(QStringLiteral(" New subtitle file "), this);
  Place(gbNew, "gbNew", 16, 200, 361, 113);
  edtSave = new PathEdit(gbNew);
  Place(edtSave, "edtSave", 16, 28, 249, 21);
  btnSave = NewButton(gbNew, "&Save As");
  Place(btnSave, "btnSave", 280, 26, 65, 25);
  lblFrames = new QLabel(QStringLiteral("&Add (Cut)"), gbNew);
  Place(lblFrames, "lblFrames", 16, 69, 44, 13);
  sedtFrames = new krel::TSpinEdit(gbNew);
  Place(sedtFrames, "sedtFrames", 72, 66, 89, 22);
  sedtFrames->SetIncrement(kFramesIncrement);
  sedtFrames->SetMinValue(kMinFrames);
  sedtFrames->SetMaxValue(kMaxFrames);
  sedtFrames->SetValue(0);
  sedtFrames->SetBeep(krel::ui::SoundBeep);
  // The buddy makes the label's mnemonic point at the spin edit, but WindowKeyboard claims Alt+A
  // first and calls EnterByKeyboard through its accelerator.
  lblFrames->setBuddy(sedtFrames);
  lblFrames->adjustSize();  // with its buddy, so the '&' no longer counts
  lblFrames1 = new QLabel(QStringLiteral("frames"), gbNew);
  Place(lblFrames1, "lblFrames1", 168, 69, 31, 13);
  lblFrames1->adjustSize();
  // Called after both controls have their final geometry, as AlignBaselines requires. The spin
  // edit is passed as the QLineEdit that TSpinEdit derives from, and it lines up with the "frames"
  // label to its right.
  krel::ui::AlignBaselines(sedtFrames, lblFrames1);

  bvlBottom = new Bevel(this, Bevel::Edge::Bottom);
  Place(bvlBottom, "bvlBottom", 0, 325, 389, 9);

  pnlBottom = new QWidget(this);
  Place(pnlBottom, "pnlBottom", 0, 334, 389, 34);
  sbtnAbout = new QToolButton(pnlBottom);
  Place(sbtnAbout, "sbtnAbout", 16, 7, 20, 22);
  sbtnAbout->setAutoRaise(true);  // flat until the pointer rests on it
  // It takes no focus, so Tab skips it and the bare-letter accelerators never apply to it; only
  // the mouse reaches it.
  sbtnAbout->setFocusPolicy(Qt::NoFocus);
  sbtnAbout->setIcon(krel::ui::AboutPicture());
  sbtnAbout->setIconSize(QSize(Scaled(16), Scaled(16)));
  sbtnAbout->setToolTip(QStringLiteral("About this application"));
  btnGenerate = NewButton(pnlBottom, "&Generate");
  Place(btnGenerate, "btnGenerate", 211, 5, 93, 25);
  // The frame it shows at start; ShowDefaultFrame moves the frame with the focus afterwards.
  btnGenerate->setDefault(true);
  btnExit = NewButton(pnlBottom, "E&xit");
  Place(btnExit, "btnExit", 311, 5, 65, 25);

  // What a screen reader says for the controls that show no caption of their own.
  edtOpen->setAccessibleName(gbOriginal->title().trimmed());
  edtOpen->setAccessibleDescription(
      QStringLiteral("The path of the original subtitle file, chosen with Open"));
  edtSave->setAccessibleName(gbNew->title().trimmed());
  edtSave->setAccessibleDescription(
      QStringLiteral("The path of the new subtitle file, chosen with Save As"));
  sedtFrames->setAccessibleName(QStringLiteral("Add (Cut) frames"));
  sedtFrames->setAccessibleDescription(
      QStringLiteral("Frames added to every subtitle, or cut when negative"));
  sbtnAbout->setAccessibleName(QStringLiteral("About Krel"));
  sbtnAbout->setAccessibleDescription(sbtnAbout->toolTip());

  // Tab runs Open, Check Integrity, Save As, the frame count, Generate and Exit. The path fields
  // take the focus only by click, and the About button never does.
  QWidget::setTabOrder(btnOpen, btnCheck);
  QWidget::setTabOrder(btnCheck, btnSave);
  QWidget::setTabOrder(btnSave, sedtFrames);
  QWidget::setTabOrder(sedtFrames, btnGenerate);
  QWidget::setTabOrder(btnGenerate, btnExit);
}

void TfmMain::ConnectHandlers() {
  // Each click runs its handler inside Guarded, so an exception from a handler is shown in the
  // error box instead of leaving the slot.
  const auto wire = [this](QAbstractButton* button, void (TfmMain::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { krel::ui::Guarded([this, handler] { (this->*handler)(); }); });
  };
  wire(btnGenerate, &TfmMain::btnGenerateClick);
  wire(btnOpen, &TfmMain::btnOpenClick);
  wire(btnExit, &TfmMain::btnExitClick);
  wire(sbtnAbout, &TfmMain::sbtnAboutClick);
  wire(btnSave, &TfmMain::btnSaveClick);
  wire(btnCheck, &TfmMain::btnCheckClick);
}

void TfmMain::SetUpKeyboard() {
  // Enter presses Generate while no button has the focus, and Esc presses Exit wherever the focus
  // is.
  auto* keyboard = new krel::ui::WindowKeyboard(this, btnGenerate, btnExit);
  keyboard->AddAccelerator(u'O', btnOpen);
  keyboard->AddAccelerator(u'C', btnCheck);
  keyboard->AddAccelerator(u'S', btnSave);
  keyboard->AddAccelerator(u'G', btnGenerate);
  keyboard->AddAccelerator(u'X', btnExit);
  // A has no button of its own; its action moves into the frame field.
  keyboard->AddAccelerator(u'A', [this] { sedtFrames->EnterByKeyboard(); });
  btnOpen->setFocus();  // where the focus is when the window first becomes active
}

// Centred on the desktop by the outer frame, never above or left of its corner.
void TfmMain::CentreOnDesktop() {
  krel::ui::CentreByFrameWhenShown(this, [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Centred on the whole virtual desktop across all screens. With no screen the area is empty,
    // so CentredFramePosition gives its corner, 0,0.
    return screen ? screen->virtualGeometry() : QRect();
  });
}

std::int32_t TfmMain::FrameOffset() const { return sedtFrames->Value(); }

// Delegates to the core's line rule unchanged.
bool TfmMain::IsValidLine(std::string_view line) noexcept { return krel::IsValidLine(line); }

void TfmMain::btnGenerateClick() {
  // Both paths go to the core as shown, encoded as the system's file-name bytes, together with the
  // current frame count; an empty field is passed as an empty string.
  krel::ui::PresentOutcome(krel::Generate(krel::ui::ToBytes(edtOpen->text()),
                                          krel::ui::ToBytes(edtSave->text()), FrameOffset()));
}

void TfmMain::btnOpenClick() {
  // A cancelled or refused choice leaves the field as it was.
  if (dlgOpen->Execute(this)) edtOpen->setText(dlgOpen->fileName());
}

// Hands the window's title, "Krel", to the presentation layer, which gives it to the boxes as the
// application title.
void TfmMain::FormCreate() { krel::ui::SetApplicationTitle(windowTitle()); }

void TfmMain::btnExitClick() { close(); }

void TfmMain::sbtnAboutClick() { krel::ui::ShowMessageBox(krel::ui::AboutText()); }

void TfmMain::btnSaveClick() {
  if (dlgSave->Execute(this)) edtSave->setText(dlgSave->fileName());
}

void TfmMain::btnCheckClick() {
  // The check is given both paths, including the path of the new file.
  krel::ui::PresentOutcome(krel::CheckIntegrity(krel::ui::ToBytes(edtOpen->text()),
                                                krel::ui::ToBytes(edtSave->text())));
}
