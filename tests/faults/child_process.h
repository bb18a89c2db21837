// Runs a piece of a test in a forked child, for limits that must not outlast it.
#pragma once

#include <functional>
#include <string>

#include "outcome_text.h"

namespace krel::test {

// Forks, runs body in the child and gives back the text it returned, or a
// description of how the child ended without returning.
std::string InChild(const std::function<std::string()>& body);

}  // namespace krel::test
