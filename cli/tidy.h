// krel-cli tidy: end frames moved for gaps, overlaps and durations, in frames.
#pragma once

#include "command_line.h"

namespace krel::cli {

int RunTidy(const CommandLine& line);

}  // namespace krel::cli
