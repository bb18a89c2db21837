// The calls that set up and look at the in-memory files, beyond what the
// platform layer's own calls answer (tests/core/backend_test.cpp).
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "krel/failures.h"
#include "krel/memfs.h"
#include "krel/platform.h"

namespace krel {
namespace {

// Each test starts from, and leaves behind, freshly reset in-memory files, since memfs state is
// shared by every test in the process.
class MemFs : public testing::Test {
 protected:
  void SetUp() override { memfs::Reset(); }
  void TearDown() override { memfs::Reset(); }

  // Opens and at once closes the path, giving the EInOutError code or 0 when the open succeeds;
  // only EInOutError is caught, so other failures still end the test.
  static int OpenCode(const std::string& path) {
    try {
      sys::CloseReader(sys::OpenForReading(path));
    } catch (const EInOutError& failure) {
      return failure.code();
    }
    return 0;
  }
};

TEST_F(MemFs, FilesGoIntoFoldersThatExist) {
  // No folder "/m" exists yet, so the file is refused.
  EXPECT_THROW(memfs::PutFile("/m/x.sub", "x"), std::invalid_argument);
  memfs::MakeFolder("/m/a/b");  // and every folder above it
  memfs::PutFile("/m/a/b/f.sub", "x");
  memfs::PutFile("/m/top.sub", "t");
  EXPECT_EQ(memfs::GetFile("/m/a/b/f.sub"), "x");
  EXPECT_EQ(memfs::GetFile("/m/a/b"), std::nullopt);  // a folder is no file
  EXPECT_THROW(memfs::MakeFolder("/m/a/b/f.sub/g"), std::invalid_argument);
  EXPECT_THROW(memfs::PutFile("/m/a", "x"), std::invalid_argument);
  // Only files directly inside the folder are listed: neither the folder "a" nor the file below
  // it.
  EXPECT_EQ(memfs::FilesIn("/m"), (std::map<std::string, std::string>{{"top.sub", "t"}}));
  EXPECT_EQ(OpenCode("/m/a"), 5);
}

TEST_F(MemFs, RemovedWhileOpenStaysReadable) {
  memfs::MakeFolder("/m");
  memfs::PutFile("/m/a.sub", "abc");
  sys::Handle reader = sys::OpenForReading("/m/a.sub");
  memfs::Remove("/m");
  EXPECT_EQ(OpenCode("/m/a.sub"), 3);  // the folder is gone too
  // The one open file is the handle taken before the removal.
  EXPECT_EQ(memfs::OpenFileCount(), 1u);
  char buffer[8];
  EXPECT_EQ(std::string(buffer, sys::Read(reader, buffer, sizeof buffer)), "abc");
  sys::CloseReader(reader);
  EXPECT_EQ(memfs::OpenFileCount(), 0u);
}

TEST_F(MemFs, FileCutUnderAReader) {
  memfs::MakeFolder("/m");
  memfs::PutFile("/m/a.sub", "0123456789");
  sys::Handle reader = sys::OpenForReading("/m/a.sub");
  char buffer[16];
  EXPECT_EQ(sys::Read(reader, buffer, 6), 6u);
  // The reader keeps its position 6: past the new end of 2 it reads nothing, and once the file
  // grows to 12 bytes it resumes at offset 6.
  memfs::PutFile("/m/a.sub", "01");  // another program rewrites it shorter
  EXPECT_EQ(sys::FileSize(reader), 2u);
  EXPECT_EQ(sys::Read(reader, buffer, sizeof buffer), 0u);
  memfs::PutFile("/m/a.sub", "0123456789AB");
  EXPECT_EQ(std::string(buffer, sys::Read(reader, buffer, sizeof buffer)), "6789AB");
  sys::CloseReader(reader);
}

TEST_F(MemFs, StandardStreamsAreBuffers) {
  memfs::PutStandardInput("{1}{2}a\r\n");
  sys::Handle in = sys::StandardInput();
  char buffer[16];
  EXPECT_EQ(std::string(buffer, sys::Read(in, buffer, sizeof buffer)), "{1}{2}a\r\n");
  sys::CloseReader(in);
  // Standard output may already hold bytes, so only what follows them is compared.
  const std::size_t before = memfs::GetStandardOutput().size();
  EXPECT_EQ(sys::Write(sys::StandardOutput(), "out", 3), 3u);
  EXPECT_EQ(memfs::GetStandardOutput().substr(before), "out");
}

}  // namespace
}  // namespace krel
