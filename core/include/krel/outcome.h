// The outcome of a command that did not fail: refused, or a message text.
// A failure is an exception derived from EFailure instead.
#pragma once

#include <string>

namespace krel {

// Why a command was refused; the window only beeps, other front ends may say it.
enum class Refusal { None, EmptyOriginalPath, EmptyNewPath, ZeroOffset,
                     // The timing commands: the reason says why, as the user is told it.
                     Stated };

struct Outcome {
  Refusal refusal = Refusal::None;
  std::string message;  // empty when refused
  std::string reason;   // for Refusal::Stated, such as "line 12 would start at frame -40"

  bool refused() const noexcept { return refusal != Refusal::None; }
  static Outcome Refused(Refusal why) { return {why, {}, {}}; }
  static Outcome Message(std::string text) { return {Refusal::None, std::move(text), {}}; }
  static Outcome RefusedBecause(std::string reason) { return {Refusal::Stated, {}, std::move(reason)}; }
};

}  // namespace krel
