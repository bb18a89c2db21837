// The real line reader against the byte-at-a-time model, through a real file,
// with block sizes around the 128-byte pieces and with reads cut short.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "krel/line_reader.h"
#include "krel/platform.h"
#include "models/reference_reader.h"
#include "support/files.h"
#include "temp_dir.h"
#include "support/require.h"

namespace {

using krel::fuzz::Escaped;

// Cuts every read to a length taken from the input's own bytes, so reads end
// at places that no fixed block size reaches.
class ShortReads : public krel::sys::FaultInjector {
 public:
  explicit ShortReads(std::string_view lengths) : lengths_(lengths) {}
  int OnRead(krel::sys::Handle, std::size_t& size) override {
    if (!lengths_.empty())
      size = std::min<std::size_t>(size, 1 + static_cast<unsigned char>(lengths_[next_++ % lengths_.size()]));
    return 0;
  }

 private:
  std::string_view lengths_;
  std::size_t next_ = 0;
};

std::vector<std::string> RealLines(const std::string& path, std::size_t block_size) {
  krel::LineReader reader(path, block_size);
  std::vector<std::string> lines;
  for (;;) {
    const bool end = reader.AtEnd();
    KREL_REQUIRE(reader.AtEnd() == end, "a second AtEnd gave another answer");
    if (end) break;
    lines.emplace_back(reader.ReadLine());
  }
  KREL_REQUIRE(reader.ReadLine().empty(), "a line after the end");
  reader.Close();
  return lines;
}

std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::string text = std::to_string(want.size()) + " lines expected, " + std::to_string(got.size()) +
                     " read; first difference at line " + std::to_string(i + 1);
  if (i < want.size()) text += "\n  expected: " + Escaped(want[i]);
  if (i < got.size()) text += "\n  read:     " + Escaped(got[i]);
  return text;
}

void Compare(const std::string& path, std::size_t block_size, const std::vector<std::string>& want,
             const char* how) {
  std::vector<std::string> got = RealLines(path, block_size);
  KREL_REQUIRE(got == want, std::string(how) + ", block size " + std::to_string(block_size) + ": " +
                                FirstDifference(want, got));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krel::test::TempDir folder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = folder.Write("original.sub", bytes);
  const std::vector<std::string> want = krel::model::ReferenceLines(bytes);

  // Blocks of a byte or two refill at every byte; a long input adds nothing
  // there but time.
  if (size <= 512) {
    Compare(path, 1, want, "whole reads");
    Compare(path, 2, want, "whole reads");
  }
  for (std::size_t block_size : {std::size_t{3}, std::size_t{64}, std::size_t{127}, std::size_t{128},
                                 std::size_t{129}, std::size_t{256}, std::size_t{1000},
                                 krel::LineReader::kDefaultBlockSize})
    Compare(path, block_size, want, "whole reads");

  ShortReads short_reads(bytes.substr(0, 16));
  krel::sys::SetFaultInjector(&short_reads);
  Compare(path, 128, want, "short reads");
  Compare(path, 300, want, "short reads");
  krel::sys::SetFaultInjector(nullptr);
  return 0;
}
