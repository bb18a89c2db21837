// The real line reader against the byte-at-a-time model, through a file of
// the backend the target is linked with (on disk, or in memory for speed),
// with block sizes around the 128-byte pieces and with reads cut short.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "krel/line_reader.h"
#include "krel/platform.h"
#include "models/reference_reader.h"
#include "backend_folder.h"
#include "support/files.h"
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

// What differs at line index at: the expected line and the one read, or
// nothing read when the reader had ended.
std::string Difference(const std::vector<std::string>& want, std::size_t at, std::string_view read, bool ended) {
  std::string text = "first difference at line " + std::to_string(at + 1);
  if (at < want.size()) text += "\n  expected: " + Escaped(want[at]);
  if (!ended) text += "\n  read:     " + Escaped(read);
  return text;
}

// Reads the file with the real reader and requires the lines of want. Each
// line is compared where the reader holds it: a copy of every line would
// cost more than the reading.
void Compare(const std::string& path, std::size_t block_size, const std::vector<std::string>& want,
             const char* how) {
  krel::LineReader reader(path, block_size);
  std::size_t count = 0;
  std::string difference;
  for (;;) {
    const bool end = reader.AtEnd();
    KREL_REQUIRE(reader.AtEnd() == end, "a second AtEnd gave another answer");
    if (end) break;
    const std::string_view line = reader.ReadLine();
    if (difference.empty() && (count == want.size() || line != want[count]))
      difference = Difference(want, count, line, false);
    ++count;
  }
  KREL_REQUIRE(reader.ReadLine().empty(), "a line after the end");
  reader.Close();
  if (difference.empty() && count < want.size()) difference = Difference(want, count, {}, true);
  KREL_REQUIRE(difference.empty(), std::string(how) + ", block size " + std::to_string(block_size) + ": " +
                                       std::to_string(want.size()) + " lines expected, " +
                                       std::to_string(count) + " read; " + difference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krel::test::BackendFolder folder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = folder.Write("original.sub", bytes);
  const std::vector<std::string> want = krel::model::ReferenceLines(bytes);

#ifdef KREL_FUZZ_FEW_PASSES
  // The fast variant reads each input twice: through the default block and
  // through one more way picked by the input's own bytes, so that a run meets
  // every block size and short reads over many more inputs a second.
  Compare(path, krel::LineReader::kDefaultBlockSize, want, "whole reads");
  std::uint32_t pick = 2166136261u;  // FNV-1a of the input
  for (std::size_t i = 0; i < size; ++i) pick = (pick ^ data[i]) * 16777619u;
  constexpr std::size_t kSizes[] = {1, 2, 3, 64, 127, 128, 129, 256, 1000};
  const std::size_t way = pick % (std::size(kSizes) + 2);
  if (way < std::size(kSizes)) {
    if (kSizes[way] > 2 || size <= 4096) Compare(path, kSizes[way], want, "whole reads");
  } else {
    ShortReads short_reads(bytes.substr(0, 16));
    krel::sys::SetFaultInjector(&short_reads);
    Compare(path, way == std::size(kSizes) ? 128 : 300, want, "short reads");
    krel::sys::SetFaultInjector(nullptr);
  }
#else
  // Blocks of a byte or two refill at every byte; a long input adds nothing
  // there but time.
  if (size <= 512) {
    Compare(path, 1, want, "whole reads");
    Compare(path, 2, want, "whole reads");
  }
  for (std::size_t block_size : {std::size_t{3}, std::size_t{64}, std::size_t{127}, std::size_t{128},
                                 std::size_t{129}, std::size_t{256}, std::size_t{1000},
                                 krel::LineReader::kDefaultBlockSize}) {
    Compare(path, block_size, want, "whole reads");
    // A block of at least the file's size takes it in one read, and so does
    // every bigger one: they would only repeat this pass.
    if (block_size >= size) break;
  }

  ShortReads short_reads(bytes.substr(0, 16));
  krel::sys::SetFaultInjector(&short_reads);
  Compare(path, 128, want, "short reads");
  Compare(path, 300, want, "short reads");
  krel::sys::SetFaultInjector(nullptr);
#endif
  folder.Clear();  // nothing an execution makes outlives it, or libFuzzer suspects a leak
  return 0;
}
