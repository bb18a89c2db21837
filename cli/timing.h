// krel-cli shift, fps, sync and info.
#pragma once

#include "command_line.h"

namespace krel::cli {

int RunShift(const CommandLine& line);
int RunFps(const CommandLine& line);
int RunSync(const CommandLine& line);
int RunInfo(const CommandLine& line);

}  // namespace krel::cli
