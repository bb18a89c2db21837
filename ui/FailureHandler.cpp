// The failure handler: the failure's text, as the error box shows it.
#include "FailureHandler.h"

#include <QWidget>
#include <new>
#include <stdexcept>

#include "Presentation.h"
#include "krel/failures.h"
#include "krel/messages.h"

namespace krel::ui {
namespace {

// What a failure without a message of its own is shown as; the program's
// own failures always carry one.
constexpr const char* kUnknownFailure = "Unknown failure";

}  // namespace

void HandleFailure(std::exception_ptr failure) noexcept {
  // A handler that failed mid-drag must not leave the mouse captured.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      ShowErrorBox(kOutOfMemoryMessage);
    } catch (const std::exception& e) {
      ShowErrorBox(e.what());
    } catch (...) {
      ShowErrorBox(kUnknownFailure);
    }
  } catch (...) {
    // Showing the box failed too (no memory left): nothing more can be shown.
  }
}

}  // namespace krel::ui
