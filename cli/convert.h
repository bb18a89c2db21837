// krel-cli convert: frame-based to SubRip or WebVTT and back, exactly.
#pragma once

#include "command_line.h"

namespace krel::cli {

int RunConvert(const CommandLine& line);

}  // namespace krel::cli
