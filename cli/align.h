// krel-cli align: a frame-based file aligned to a reference whose timing is right.
#pragma once

#include "command_line.h"

namespace krel::cli {

int RunAlign(const CommandLine& line);

}  // namespace krel::cli
