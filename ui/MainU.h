// The main window: its controls, its handlers and the line validator.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string_view>

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace krel {
class TSpinEdit;
}
namespace krel::ui {
class Bevel;
class FileDialog;
class PathEdit;
}  // namespace krel::ui

class TfmMain : public QWidget {
  Q_OBJECT

 public:
  explicit TfmMain(QWidget* parent = nullptr);
  ~TfmMain() override;

  // The controls, from the bottom panel up to the fields of the two groups.
  krel::ui::FileDialog* dlgOpen;
  krel::ui::Bevel* bvlTop;
  QWidget* pnlBottom;
  QPushButton* btnGenerate;
  krel::ui::Bevel* bvlBottom;
  QPushButton* btnExit;
  QToolButton* sbtnAbout;
  krel::ui::FileDialog* dlgSave;
  QWidget* pnlTop;
  QLabel* lblTitle;
  QLabel* lblInfo;
  QGroupBox* gbOriginal;
  krel::ui::PathEdit* edtOpen;
  QPushButton* btnCheck;
  QPushButton* btnOpen;
  QGroupBox* gbNew;
  krel::ui::PathEdit* edtSave;
  QLabel* lblFrames;
  krel::TSpinEdit* sedtFrames;
  QLabel* lblFrames1;
  QPushButton* btnSave;

  // The event handlers, named after control and event.
  void btnGenerateClick();
  void btnOpenClick();
  void FormCreate();
  void btnExitClick();
  void sbtnAboutClick();
  void btnSaveClick();
  void btnCheckClick();

  // The frame offset as Generate takes it: the value of sedtFrames.
  std::int32_t FrameOffset() const;

 private:
  // The line rule; the commands of the core apply the same function.
  static bool IsValidLine(std::string_view line) noexcept;

  void CreateControls();
  void ConnectHandlers();
  void SetUpKeyboard();
  void CentreOnDesktop();
  // A length of the 96-dpi layout on this screen.
  int Scaled(int pixels) const;
  void Place(QWidget* control, const char* name, int left, int top, int width, int height);

  double scale_ = 1.0;
};

// The one main window, set before its creation handler runs.
extern TfmMain* fmMain;
