// Runs a piece of a test in a forked child, for limits that must not outlast it.
#pragma once

#include <functional>
#include <string>

#include "krel/outcome.h"

namespace krel::test {

// Forks, runs body in the child and gives back the text it returned, or a
// description of how the child ended without returning.
std::string InChild(const std::function<std::string()>& body);

// What a command did: its message, "refused", or "failure: " and the failure's
// text (and code, for an I/O failure), so a child can hand it back as text.
std::string OutcomeText(const std::function<Outcome()>& command);

}  // namespace krel::test
