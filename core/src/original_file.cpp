// Files or standard streams.
#include "original_file.h"

#include "krel/failures.h"
#include "krel/messages.h"
#include "krel/platform.h"
#include "krel/line_reader.h"

namespace krel::detail {

std::unique_ptr<LineReader> OpenOriginal(const std::string& path) {
  // Any path other than "-" is opened as a file by LineReader.
  if (path != kStandardStream) return std::make_unique<LineReader>(path);
  sys::Handle input;
  try {
    input = sys::StandardInput();
  } catch (const EInOutError& failure) {
    // Rethrown with the same code but naming standard input, so the message names it.
    throw EInOutError(failure.code(), kStandardInputName);
  }
  return std::make_unique<LineReader>(input, LineReader::kDefaultBlockSize, kStandardInputName);
}

void SaveNewFile(const LineList& list, const std::string& path, std::string_view head) {
  if (path != kStandardStream) return SaveLineList(list, path, head);
  // On standard output, a failed write is reported as EWriteError.
  if (!WriteLineList(list, sys::StandardOutput(), head)) throw EWriteError();
}

}  // namespace krel::detail
