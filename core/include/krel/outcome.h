// The outcome of a command that did not fail: refused, or a message text.
// A failure is an exception derived from EFailure instead.
#pragma once

#include <string>

namespace krel {

// Why a command was refused; the window only beeps, other front ends may say it.
enum class Refusal { None, EmptyOriginalPath, EmptyNewPath, ZeroOffset };

struct Outcome {
  Refusal refusal = Refusal::None;
  std::string message;  // empty when refused

  bool refused() const noexcept { return refusal != Refusal::None; }
  static Outcome Refused(Refusal why) { return {why, {}}; }
  static Outcome Message(std::string text) { return {Refusal::None, std::move(text)}; }
};

}  // namespace krel
