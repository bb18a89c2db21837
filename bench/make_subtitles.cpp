// krel-make-subtitles: writes a deterministic subtitle file for the benchmarks.
//
//   krel-make-subtitles OUT BYTES [MALFORMED_PERCENT [SEED]]
//   krel-make-subtitles --long-line OUT BYTES
//
// The file holds whole lines and ends when the next line would pass BYTES.
// --long-line writes one well-formed line of BYTES bytes, CR LF included.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "subtitle_maker.h"

namespace {

// Output builds up in memory and is written once it reaches 1 MiB, so large files go out in few
// writes with bounded memory.
constexpr std::size_t kChunk = std::size_t{1} << 20;

bool WriteAll(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

bool WriteLines(std::FILE* out, std::size_t bytes, double malformed, std::uint64_t seed) {
  krel::bench::SubtitleMaker maker(malformed, seed);
  std::string chunk, line;
  std::size_t written = 0;
  for (;;) {
    line.clear();
    maker.AppendLine(line);
    // Each line is made apart from the chunk so it can be refused: with bytes 100, 90 already
    // written or pending and a 15-byte line, the loop stops and the file stays at 90 bytes.
    if (written + chunk.size() + line.size() > bytes) break;
    chunk += line;
    if (chunk.size() >= kChunk) {
      if (!WriteAll(out, chunk)) return false;
      written += chunk.size();
      chunk.clear();
    }
  }
  // Writes whatever is still pending, which may be empty.
  return WriteAll(out, chunk);
}

bool WriteLongLine(std::FILE* out, std::size_t bytes) {
  std::string chunk = "{100}{200}";
  std::string text = "{y:i}One subtitle that never ends|caf\xE9 ";
  // Leaves room for the 10-byte frame pair and the 2-byte CR LF: bytes 100 gives 88 bytes of text;
  // below 12 it gives none.
  std::size_t left = bytes < chunk.size() + 2 ? 0 : bytes - chunk.size() - 2;
  while (left > 0) {
    // The text repeats, and its last copy is cut so the line totals exactly bytes.
    std::size_t take = std::min(left, text.size());
    chunk.append(text, 0, take);
    left -= take;
    if (chunk.size() >= kChunk || left == 0) {
      if (!WriteAll(out, chunk)) return false;
      chunk.clear();
    }
  }
  chunk += "\r\n";
  return WriteAll(out, chunk);
}

int Usage() {
  std::fputs("Usage: krel-make-subtitles OUT BYTES [MALFORMED_PERCENT [SEED]]\n"
             "       krel-make-subtitles --long-line OUT BYTES\n",
             stderr);
  // 64 is the usual exit status for wrong usage.
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  const bool long_line = argc > 1 && std::string_view(argv[1]) == "--long-line";
  char** args = argv + (long_line ? 2 : 1);
  const int count = argc - (long_line ? 2 : 1);
  // count is what follows the mode flag: exactly two for --long-line, two to four otherwise.
  if (count < 2 || count > (long_line ? 2 : 4)) return Usage();
  // Text strtoull cannot read gives 0, and 0 bytes makes an empty file.
  const std::size_t bytes = std::strtoull(args[1], nullptr, 10);
  const double malformed = count > 2 ? std::strtod(args[2], nullptr) : 0.0;
  const std::uint64_t seed = count > 3 ? std::strtoull(args[3], nullptr, 10) : 1;

  std::FILE* out = std::fopen(args[0], "wb");
  if (out == nullptr) {
    std::perror(args[0]);
    return 1;
  }
  bool ok = long_line ? WriteLongLine(out, bytes) : WriteLines(out, bytes, malformed, seed);
  // fclose runs first so the file is closed even after a failed write; perror then reports the
  // last error set.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::perror(args[0]);
  return ok ? 0 : 1;
}
