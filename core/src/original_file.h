// The original file and the new file of the timing commands, either of which
// may be a standard stream ("-").
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "krel/line_list.h"
#include "krel/line_reader.h"

namespace krel::detail {

// A line reader on the path, or on standard input for "-", whose failures
// then name it. Throws EInOutError.
std::unique_ptr<LineReader> OpenOriginal(const std::string& path);

// Saves head and then the list to the path, or writes them to standard
// output for "-". Throws EFCreateError or EWriteError.
void SaveNewFile(const LineList& list, const std::string& path, std::string_view head = {});

}  // namespace krel::detail
