// The application's failure handler: every failure that escapes an event
// handler is caught at that handler's boundary and shown in the error box.
#pragma once

#include <exception>
#include <utility>

namespace krel::ui {

// Shows the failure in the error box; the event loop then goes on.
void HandleFailure(std::exception_ptr failure) noexcept;

// Runs an event handler inside the guard. Qt must never see an exception
// leave a slot, so every handler of the window goes through here.
template <class Handler>
void Guarded(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    HandleFailure(std::current_exception());
  }
}

}  // namespace krel::ui
