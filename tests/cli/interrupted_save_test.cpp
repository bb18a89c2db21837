// A run killed at any moment leaves NEW as it stood or whole, never a part,
// and nothing else beside it: the real executable, killed by a signal at
// moments spread over its run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bytes.h"
#include "folder_names.h"
#include "run_cli.h"
#include "temp_dir.h"

namespace krel::test {
namespace {

class InterruptedSave : public testing::TestWithParam<const char*> {
 protected:
  InterruptedSave() : cwd_(dir_.path()) {}

  TempDir dir_;
  CurrentDirScope cwd_;
};

TEST_P(InterruptedSave, LeavesTheOldFileOrTheWholeNewOne) {
  // About 60 MB: a run long enough to be killed while it writes.
  std::string text = "{1}{1}25\r\n";
  text.reserve(std::size_t{64} << 20);
  for (int i = 0; text.size() < (std::size_t{60} << 20); ++i)
    text += "{" + std::to_string(100 + 40 * i) + "}{" + std::to_string(130 + 40 * i) + "}line " +
            std::to_string(i) + " of the film|second row\r\n";
  dir_.Write("film.sub", text);
  ASSERT_EQ(RunCli({"shift", "film.sub", "whole.sub", "5"}).status, kMessage);
  const std::string whole = dir_.Read("whole.sub");
  const std::string earlier = "{1}{1}25\r\n{5}{10}the file that stood here\r\n";

  int old_seen = 0;
  for (int round = 0; round < 12; ++round) {
    dir_.Write("new.sub", earlier);
    const int ms = round * 25;
    const std::string delay = std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
    SCOPED_TRACE("killed with " + std::string(GetParam()) + " after " + delay + " s");
    RunShell("krel-cli shift film.sub new.sub 5 & pid=$!; sleep " + delay + "; kill -" + GetParam() +
             " $pid 2>/dev/null; wait $pid; true");
    const std::string left = dir_.Read("new.sub");
    if (left == earlier) {
      ++old_seen;
    } else {
      EXPECT_TRUE(left == whole) << left.size() << " bytes of " << whole.size();
    }
    EXPECT_EQ(FolderNames(dir_.path()), (std::set<std::string>{"film.sub", "whole.sub", "new.sub"}));
  }
  // The first moments come before the run's end, however fast the machine.
  EXPECT_GT(old_seen, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedSave, testing::Values("KILL", "TERM"),
                         [](const testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

}  // namespace
}  // namespace krel::test
