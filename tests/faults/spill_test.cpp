// Commands whose new file and report outgrow the lists' buffers wait in
// scratch files until the original is read: the same bytes and messages
// whether the scratch files work, cannot be made, or fail part way.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "expect_throw_msg.h"
#include "folder_names.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/platform.h"
#include "models/reference_commands.h"
#include "scoped_fault_injector.h"
#include "temp_dir.h"

namespace krel {
namespace {

constexpr std::int32_t kOffset = -7;

// Some 6 MiB of lines, a quarter of them malformed and long, so that both
// the new file and the report fill several buffers.
std::string BigOriginal() {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{6} << 20); ++i) {
    if (i % 4 == 3)
      text += "no frames " + std::string(static_cast<std::size_t>(100 + i % 300), 'x') + "\r\n";
    else
      text += "{" + std::to_string(1000 + i * 10) + "}{" + std::to_string(1005 + i * 10) + "}Text " +
              std::to_string(i) + "\r\n";
  }
  return text;
}

class ScratchFaults : public test::ScopedFaultInjector {
 public:
  ScratchFaults(bool make, int fail_append, std::uint64_t store_limit)
      : make_(make), fail_append_(fail_append), store_limit_(store_limit) {}

  bool OnCreateScratch() override { return make_; }
  std::size_t OnAppendScratch(sys::Handle, std::size_t size) override {
    return ++appends_ == fail_append_ ? size / 2 : size;
  }
  std::size_t OnWrite(sys::Handle, std::size_t size) override {
    std::uint64_t allowed = store_limit_ - stored_ < size ? store_limit_ - stored_ : size;
    stored_ += allowed;
    return static_cast<std::size_t>(allowed);
  }

 private:
  bool make_;
  int fail_append_;  // which append to a scratch file stores only half; 0 for none
  std::uint64_t store_limit_;
  int appends_ = 0;
  std::uint64_t stored_ = 0;
};

struct ScratchCase {
  const char* name;
  bool make_scratch;
  int fail_append;
};

class Spill : public testing::TestWithParam<ScratchCase> {};

TEST_P(Spill, SameBytesAndMessagesWhateverTheScratchFilesDo) {
  test::TempDir dir;
  const std::string original = BigOriginal();
  const std::string path = dir.Write("film.sub", original);
  const std::string new_path = dir.Path("new.sub");
  const std::string report_path = dir.Path("krel_err.txt");
  const std::int64_t errors = model::ReferenceErrorCount(original);
  ASSERT_GT(errors, 1000);

  ScratchFaults faults(GetParam().make_scratch, GetParam().fail_append, UINT64_MAX);
  EXPECT_EQ(Generate(path, new_path, kOffset).message,
            model::ReferenceGenerateMessage(new_path, errors, report_path));
  EXPECT_EQ(model::FirstUnaccountedLine(original, dir.Read("new.sub"), dir.Read("krel_err.txt"), kOffset), "");

  dir.Write("krel_err.txt", "");
  EXPECT_EQ(CheckIntegrity(path, new_path).message, model::ReferenceCheckMessage(errors, report_path, "film.sub"));
  EXPECT_EQ(model::FirstUnaccountedLine(original, std::nullopt, dir.Read("krel_err.txt"), kOffset), "");
}

INSTANTIATE_TEST_SUITE_P(
    ScratchFiles, Spill,
    testing::Values(ScratchCase{"Working", true, 0}, ScratchCase{"CannotBeMade", false, 0},
                    ScratchCase{"FirstAppendFails", true, 1}, ScratchCase{"LaterAppendFails", true, 3}),
    [](const testing::TestParamInfo<ScratchCase>& row) { return std::string(row.param.name); });

// A copy from a scratch file that the system stops part way is a write
// failure, and the file written before stays whole, as with a plain write.
// A head in front of the text makes the save copy the scratch file rather
// than take it as the new file.
TEST(SpillCopy, StoppedPartWayIsAStreamWriteError) {
  test::TempDir dir;
  LineList list(dir.path().string() + "/");
  for (int i = 0; i < 5000; ++i) list.Append(std::string(1000, static_cast<char>('a' + i % 26)));
  ASSERT_GT(list.Size(), std::uint64_t{4} << 20);
  const std::string new_path = dir.Write("new.sub", "an earlier new file\r\n");

  constexpr std::uint64_t kStored = (std::uint64_t{3} << 20) + 12345;
  ScratchFaults faults(true, 0, kStored);
  EXPECT_THROW_MSG(SaveLineList(list, new_path, "\xEF\xBB\xBF"), EWriteError, "Stream write error");
  EXPECT_EQ(dir.Read("new.sub"), "an earlier new file\r\n");
  EXPECT_EQ(test::FolderNames(dir.path()), std::set<std::string>{"new.sub"});
}

// Character devices take no copy inside the system; the copy falls back to
// plainer ways and still tells a full device.
TEST(SpillCopy, ToCharacterDevices) {
  test::TempDir dir;
  auto big_list = [&] {
    LineList list(dir.path().string() + "/");
    for (int i = 0; i < 5000; ++i) list.Append(std::string(1000, static_cast<char>('a' + i % 26)));
    return list;
  };
  SaveLineList(big_list(), "/dev/null");
  EXPECT_THROW_MSG(SaveLineList(big_list(), "/dev/full"), EWriteError, "Stream write error");
  LineList list = big_list();
  ASSERT_GT(list.Size(), std::uint64_t{4} << 20);
  SaveLineList(list, dir.Path("copy.sub"));
  const std::string copy = dir.Read("copy.sub");
  ASSERT_EQ(copy.size(), list.Size());
  EXPECT_EQ(copy.substr(copy.size() - 1002), std::string(1000, 'a' + 4999 % 26) + "\r\n");
}

}  // namespace
}  // namespace krel
