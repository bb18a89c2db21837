// The original file and the new file of the timing commands, either of which
// may be a standard stream ("-").
#pragma once

#include <memory>
#include <string>

#include "krel/line_list.h"
#include "krel/line_reader.h"

namespace krel::detail {

// A line reader on the path, or on standard input for "-".
std::unique_ptr<LineReader> OpenOriginal(const std::string& path);

// Saves the list to the path, or writes it to standard output for "-",
// which takes a list made without a folder, all of it in memory.
// Throws EFCreateError or EWriteError.
void SaveNewFile(const LineList& list, const std::string& path);

}  // namespace krel::detail
