// krel-cli align: a frame-based file aligned to a reference whose timing is right.
#pragma once

#include "command_line.h"

namespace krel::cli {

// The options that align takes.
extern const std::vector<std::string_view> kAlignOptions;

int RunAlign(const CommandLine& line);

}  // namespace krel::cli
