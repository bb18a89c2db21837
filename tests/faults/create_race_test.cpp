// Two saves to the same new path: another process opens the path between the
// moment this save makes its file and the moment it holds it. The other
// process's file must survive whole, whoever wins.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "folder_names.h"
#include "held_file.h"
#include "krel/failures.h"
#include "krel/line_list.h"
#include "krel/platform.h"
#include "scoped_fault_injector.h"
#include "temp_dir.h"

namespace krel {
namespace {

namespace fs = std::filesystem;

constexpr char kTheirs[] = "the other process's output\r\n";

// Lets another process write the path and, if told, keep it locked, in the
// moment before this save holds its new file.
class SecondOpenWins : public test::ScopedFaultInjector {
 public:
  SecondOpenWins(bool unnamed_files, bool keeps_it) : unnamed_files_(unnamed_files), keeps_it_(keeps_it) {}

  int OnOpenUnnamed(const std::string&) override { return unnamed_files_ ? 0 : EOPNOTSUPP; }
  void OnCreatedUnplaced(const std::string& path) override {
    ++told;
    existed = fs::exists(path);
    test::WriteFile(path, kTheirs);
    if (keeps_it_) other_ = std::make_unique<test::HeldFile>(path, test::HeldFile::Lock::Write);
  }

  int told = 0;
  bool existed = false;  // whether the path was there before the other process came

 private:
  bool unnamed_files_;
  bool keeps_it_;
  std::unique_ptr<test::HeldFile> other_;
};

class CreateRace : public testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(CreateRace, NeverRemovesTheOtherProcesssFile) {
  const auto [unnamed_files, other_keeps_it] = GetParam();
  test::TempDir dir;
  const std::string path = dir.Path("new.sub");
  LineList list;
  list.Append("ours");
  {
    SecondOpenWins race(unnamed_files, other_keeps_it);
    if (other_keeps_it) {
      EXPECT_THROW_MSG(SaveLineList(list, path), EFCreateError, "Cannot create file " + path);
    } else {
      SaveLineList(list, path);  // the other process is done: this save replaces its file
    }
    EXPECT_EQ(race.told, 1);
    // The new file is out of sight until it is whole, unnamed or named beside.
    EXPECT_FALSE(race.existed);
  }
  EXPECT_EQ(test::FolderNames(dir.path()), std::set<std::string>{"new.sub"});
  EXPECT_EQ(dir.Read("new.sub"), other_keeps_it ? kTheirs : "ours\r\n");
}

INSTANTIATE_TEST_SUITE_P(Files, CreateRace, testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<bool, bool>>& row) {
                           return std::string(std::get<0>(row.param) ? "Unnamed" : "NamedOnly") +
                                  (std::get<1>(row.param) ? "OtherKeepsItLocked" : "OtherIsDone");
                         });

}  // namespace
}  // namespace krel
