// What a command did, as one text to compare: its message, "refused", or
// "failure: " and the failure's text (and code, for an I/O failure).
#pragma once

#include <string>

#include "krel/failures.h"
#include "krel/outcome.h"

namespace krel::test {

template <class Command>
std::string OutcomeText(Command&& command) {
  try {
    Outcome outcome = command();
    return outcome.refused() ? "refused" : outcome.message;
  } catch (const EInOutError& failure) {
    return "failure: " + std::string(failure.what()) + " (code " + std::to_string(failure.code()) + ")";
  } catch (const EFailure& failure) {
    return "failure: " + std::string(failure.what());
  }
}

}  // namespace krel::test
