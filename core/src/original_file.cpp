// Files or standard streams.
#include "original_file.h"

#include <string_view>

#include "krel/failures.h"
#include "krel/platform.h"
#include "krel/retime.h"

namespace krel::detail {

std::unique_ptr<LineReader> OpenOriginal(const std::string& path) {
  if (path == kStandardStream)
    return std::make_unique<LineReader>(sys::StandardInput(), LineReader::kDefaultBlockSize);
  return std::make_unique<LineReader>(path);
}

void SaveNewFile(const LineList& list, const std::string& path) {
  if (path != kStandardStream) return SaveLineList(list, path);
  std::string_view text = list.Text();
  const sys::Handle out = sys::StandardOutput();
  while (!text.empty()) {
    const std::size_t stored = sys::Write(out, text.data(), text.size());
    if (stored == 0) throw EWriteError();
    text.remove_prefix(stored);
  }
}

}  // namespace krel::detail
